// Reads a GIFT file with gift-pegjs and prints what it understood, one fact a line, in the
// summary form the export tests compare with their expected files.
'use strict';
const fs = require('fs');
const path = require('path');
const parser = require(path.join(__dirname, 'node_modules', 'gift-pegjs'));

const text = fs.readFileSync(process.argv[2], 'utf8');
const out = [];
const html = (t) => (t && typeof t === 'object' ? t.text : t || '');
for (const q of parser.parse(text)) {
  if (q.type === 'Category') {
    out.push('category: ' + q.title);
    continue;
  }
  out.push('question: ' + q.type + ' ' + (q.title || ''));
  out.push('  text: ' + html(q.stem));
  for (const c of q.choices || []) {
    const mark = c.weight !== null && c.weight !== undefined ? c.weight + '%' : c.isCorrect ? 'right' : 'wrong';
    out.push('  choice: ' + mark + ': ' + html(c.text));
  }
  if (q.globalFeedback) out.push('  feedback: ' + html(q.globalFeedback));
}
process.stdout.write(out.join('\n') + '\n');
