// The front-end sources pass the project's ESLint rules (one global scope,
// every name from another file declared in the file's global list).
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { ESLint } = require('eslint');
const { ROOT } = require('./load.js');

test('ui/app and the UI tests lint clean', async () => {
  const eslint = new ESLint({ cwd: ROOT });
  const results = await eslint.lintFiles(['ui/app/**/*.js', 'tests/ui/**/*.js']);
  const problems = results.flatMap((r) => r.messages.map((m) => `${r.filePath}:${m.line} ${m.message}`));
  assert.deepEqual(problems, []);
});
