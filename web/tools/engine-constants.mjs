// The review's constants as the engine's source states them: the page's
// review judges moves as `varnock annotate` does, so its thresholds, the
// accuracy's scale, the default budget and the length of a better line are
// read from annotate.h when the page is built (build.mjs hands them to the
// bundle as the module 'varnock:annotate'), never written twice.
//   node engine-constants.mjs [REPOSITORY]   prints them as JSON
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const REVIEW_CONSTANTS = [
  'INACCURACY_LOSS',
  'MISTAKE_LOSS',
  'BLUNDER_LOSS',
  'MISSED_MATE_MOVES',
  'ACCURACY_SCALE',
  'DEFAULT_ANNOTATE_NODES',
  'VARIATION_PLIES',
];

// The header, wherever under src/ it stands.
export function findHeader(srcDir, name) {
  const stack = [srcDir];
  while (stack.length) {
    const dir = stack.pop();
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      if (entry.isDirectory()) stack.push(join(dir, entry.name));
      else if (entry.name === name) return join(dir, entry.name);
    }
  }
  throw new Error(`no ${name} under ${srcDir}`);
}

// Each name's value in "inline constexpr TYPE NAME = NUMBER;"; a name the
// text does not state so is an error (the page would judge otherwise).
export function readConstants(text, names = REVIEW_CONSTANTS) {
  const values = {};
  for (const name of names) {
    const match = new RegExp(`\\binline\\s+constexpr\\s+[\\w:]+\\s+${name}\\s*=\\s*([0-9]+(?:\\.[0-9]*)?)\\s*;`).exec(text);
    if (!match) throw new Error(`annotate.h states no "inline constexpr ... ${name} = NUMBER;"`);
    values[name] = Number(match[1]);
  }
  return values;
}

export function reviewConstants(repository) {
  return readConstants(readFileSync(findHeader(join(repository, 'src'), 'annotate.h'), 'utf8'));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const here = dirname(fileURLToPath(import.meta.url));
  console.log(JSON.stringify(reviewConstants(process.argv[2] || join(here, '..', '..'))));
}
