// Reads KIF records with two independent libraries and replays them.
//
//   node kif_replay.mjs FILE...
//
// For each file prints one tab-separated line:
//   FILE  ok|error:<reason>  <final SFEN without move number>  <plies>  mate|nomate
// shogiops reads the starting position, parses every move, checks it is legal, that its text
// is the one shogiops writes for it (with "不成" exactly where the piece could have promoted)
// and that every move of the first player gives check, and tells whether the end is mate.
// tsshogi reads the same record (its reader does not know "不成", which is dropped for it) and
// must reach the same final position. Exit status 77 when node lacks Shift_JIS decoding or the
// packages are not installed (npm ci in this folder), so the caller can skip.
import { readFileSync } from 'node:fs';

const SKIP = 77;

let decoder;
try {
  decoder = new TextDecoder('shift_jis', { fatal: true });
} catch (e) {
  console.log('skip: this node cannot decode Shift_JIS');
  process.exit(SKIP);
}

let kif, sfen, tsshogi;
try {
  kif = await import('shogiops/notation/kif');
  sfen = await import('shogiops/sfen');
  tsshogi = await import('tsshogi');
} catch (e) {
  console.log('skip: npm packages missing (' + e.message.split('\n')[0] + ')');
  process.exit(SKIP);
}

const withoutMoveNumber = (s) => s.replace(/ \d+$/, '');

// The move lines after the column heads: number and move text, time column removed.
function moveLines(text) {
  const lines = text.split(/\r?\n/);
  const start = lines.findIndex((l) => l.startsWith('手数----'));
  if (start < 0) throw new Error('no move section');
  const moves = [];
  let summary = null;
  for (const line of lines.slice(start + 1)) {
    if (line === '') continue;
    const m = /^ *(\d+) (.*)$/.exec(line);
    if (!m) {
      summary = line;
      continue;
    }
    const move = m[2].replace(/ *\( *\d+:\d+\/[\d:]+\) *$/, '').trim();
    moves.push({ number: Number(m[1]), text: move });
  }
  return { moves, summary };
}

function replayShogiops(text) {
  const header = kif.parseKifHeader(text);
  if (!header.isOk) throw new Error('header: ' + header.error.message);
  const pos = header.value;
  const first = pos.turn;
  const { moves, summary } = moveLines(text);
  let lastDest;
  let plies = 0;
  let mateLine = false;
  moves.forEach((m, i) => {
    if (m.number !== i + 1) throw new Error(`move number ${m.number} at ${i + 1}`);
    if (m.text === '詰み') {
      if (i !== moves.length - 1) throw new Error('moves after 詰み');
      mateLine = true;
      return;
    }
    const md = kif.parseKifMoveOrDrop(m.text, lastDest);
    if (!md) throw new Error(`move ${m.number} unreadable: ${m.text}`);
    if (!pos.isLegal(md)) throw new Error(`move ${m.number} illegal: ${m.text}`);
    const expected = kif.makeKifMoveOrDrop(pos, md, lastDest);
    const couldPromote = md.from !== undefined && !md.promotion && pos.isLegal({ ...md, promotion: true });
    const written = m.text.replace('不成', '');
    if (written !== expected) throw new Error(`move ${m.number} written ${m.text}, expected ${expected}`);
    if (m.text.includes('不成') !== couldPromote)
      throw new Error(`move ${m.number} ${m.text}: 不成 ${couldPromote ? 'missing' : 'where no promotion was possible'}`);
    const mover = pos.turn;
    pos.play(md);
    if (mover === first && !pos.isCheck()) throw new Error(`move ${m.number} ${m.text} is no check`);
    lastDest = md.to;
    plies += 1;
  });
  const mate = pos.isCheckmate();
  if (mateLine !== mate) throw new Error(mate ? 'mate not marked 詰み' : '詰み but no mate');
  if (mateLine && summary !== `まで${plies}手で詰み`) throw new Error(`summary line: ${summary}`);
  return { sfen: withoutMoveNumber(sfen.makeSfen(pos)), plies, mate };
}

function replayTsshogi(text) {
  const record = tsshogi.importKIF(text.replaceAll('不成', ''));
  if (record instanceof Error) throw new Error('tsshogi: ' + record.message);
  record.goto(Number.MAX_SAFE_INTEGER);
  const moves = record.moves.filter((n) => n.move instanceof tsshogi.Move);
  return { sfen: withoutMoveNumber(record.position.sfen), plies: moves.length };
}

for (const file of process.argv.slice(2)) {
  try {
    const text = decoder.decode(readFileSync(file));
    const ops = replayShogiops(text);
    const ts = replayTsshogi(text);
    if (ts.sfen !== ops.sfen || ts.plies !== ops.plies)
      throw new Error(`readers disagree: shogiops ${ops.sfen} (${ops.plies}), tsshogi ${ts.sfen} (${ts.plies})`);
    console.log([file, 'ok', ops.sfen, ops.plies, ops.mate ? 'mate' : 'nomate'].join('\t'));
  } catch (e) {
    console.log([file, 'error:' + e.message].join('\t'));
  }
}
