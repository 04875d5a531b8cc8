/*
 * Passes argc and argv to runAs85 and exits with its result.
 */
#include "as85/driver.h"

int main(int argc, char** argv) {
    return as85::runAs85(argc, argv);
}
