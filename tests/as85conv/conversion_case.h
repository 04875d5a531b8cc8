// A source and the text it must convert to, for the converter's tests that
// compare whole converted texts.
#pragma once

#include <gtest/gtest.h>

#include "as85conv/convert.h"

namespace as85convtest {

struct ConversionCase {
    const char* source;
    const char* expected;
    as85conv::Dialect dialect = as85conv::Dialect::Intel;
};

// The source converts without a refusal, to exactly the expected text.
inline void check(const ConversionCase& c) {
    as85conv::Conversion result = as85conv::convert(c.source, c.dialect);
    ASSERT_TRUE(result.refused.empty()) << c.source << "refused on line " << result.refused[0].line << ": "
                                        << result.refused[0].reason;
    EXPECT_EQ(result.text, c.expected) << "from:\n" << c.source;
}

}  // namespace as85convtest
