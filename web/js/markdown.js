// The little Markdown the descriptions are written in, as elements for a
// hover: paragraphs, tables of | cells |, **bold** and `code`. Text is
// always set as text, never parsed as HTML.
function inline(text) {
  const nodes = [];
  for (const part of text.split(/(\*\*[^*]+\*\*|`[^`]+`)/)) {
    if (!part) continue;
    if (part.startsWith('**')) {
      const strong = document.createElement('strong');
      strong.textContent = part.slice(2, -2);
      nodes.push(strong);
    } else if (part.startsWith('`')) {
      const code = document.createElement('code');
      code.textContent = part.slice(1, -1);
      nodes.push(code);
    } else {
      nodes.push(document.createTextNode(part));
    }
  }
  return nodes;
}

const cells = (row) => row.trim().replace(/^\||\|$/g, '').split('|').map((cell) => cell.trim());

function table(rows) {
  const element = document.createElement('table');
  // The second row is the line of dashes under the heads.
  rows.filter((row, index) => index !== 1 || !/^[|\s:-]+$/.test(row)).forEach((row, index) => {
    const tr = element.insertRow();
    for (const cell of cells(row)) {
      const td = document.createElement(index === 0 ? 'th' : 'td');
      td.append(...inline(cell));
      tr.append(td);
    }
  });
  return element;
}

export function renderMarkdown(text) {
  const blocks = [];
  for (const block of text.trim().split(/\n\s*\n/)) {
    const lines = block.split('\n');
    if (lines.every((line) => line.trim().startsWith('|'))) {
      blocks.push(table(lines));
    } else {
      const paragraph = document.createElement('p');
      lines.forEach((line, index) => {
        if (index > 0) paragraph.append(document.createElement('br'));
        paragraph.append(...inline(line));
      });
      blocks.push(paragraph);
    }
  }
  return blocks;
}
