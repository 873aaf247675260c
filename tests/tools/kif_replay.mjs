// Reads KIF records with three independent libraries and replays them, each record as written.
//
//   node kif_replay.mjs FILE...
//
// For each file prints one tab-separated line:
//   FILE  ok|error:<reason>  <final SFEN without move number>  <plies>  mate|nomate  <kept>
// where <kept> counts the moves that could have promoted and did not.
// shogiops reads the starting position, parses every move, checks it is legal, that its text
// is exactly the one shogiops writes for it (no "不成": the origin square tells a move that
// stays unpromoted from its promoting twin) and that every move of the first player gives
// check, and tells whether the end is mate. tsshogi (the reader of ShogiHome) and
// json-kifu-format (the reader of Kifu for JS) read the same text unchanged and must reach the
// same final position after the same number of moves. Exit status 77 when node lacks
// Shift_JIS decoding or the packages are not installed (npm ci in this folder), so the caller
// can skip.
import { readFileSync } from 'node:fs';
import { loadReaders, shiftJisDecoder } from './readers.mjs';

const decoder = shiftJisDecoder();
const { kif, sfen, tsshogi, jkf } = await loadReaders();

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
  let kept = 0;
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
    if (m.text !== expected) throw new Error(`move ${m.number} written ${m.text}, expected ${expected}`);
    if (md.from !== undefined && !md.promotion && pos.isLegal({ ...md, promotion: true })) kept += 1;
    const mover = pos.turn;
    pos.play(md);
    if (mover === first && !pos.isCheck()) throw new Error(`move ${m.number} ${m.text} is no check`);
    lastDest = md.to;
    plies += 1;
  });
  const mate = pos.isCheckmate();
  if (mateLine !== mate) throw new Error(mate ? 'mate not marked 詰み' : '詰み but no mate');
  if (mateLine && summary !== `まで${plies}手で詰み`) throw new Error(`summary line: ${summary}`);
  return { sfen: withoutMoveNumber(sfen.makeSfen(pos)), plies, mate, kept };
}

function replayTsshogi(text) {
  const record = tsshogi.importKIF(text);
  if (record instanceof Error) throw new Error('tsshogi: ' + record.message);
  record.goto(Number.MAX_SAFE_INTEGER);
  const moves = record.moves.filter((n) => n.move instanceof tsshogi.Move);
  return { sfen: withoutMoveNumber(record.position.sfen), plies: moves.length };
}

// Kifu for JS reads a record with json-kifu-format and replays it with shogi.js; either throws
// at a move it cannot make.
function replayJkf(text) {
  let player;
  try {
    player = jkf.JKFPlayer.parseKIF(text);
    player.goto(Number.MAX_SAFE_INTEGER);
  } catch (e) {
    throw new Error('json-kifu-format: ' + e.message.split('\n')[0]);
  }
  const plies = player.kifu.moves.filter((m) => m.move !== undefined).length;
  return { sfen: withoutMoveNumber(player.shogi.toSFENString(plies + 1)), plies };
}

for (const file of process.argv.slice(2)) {
  try {
    const text = decoder.decode(readFileSync(file));
    const ops = replayShogiops(text);
    for (const [name, other] of [['tsshogi', replayTsshogi(text)], ['json-kifu-format', replayJkf(text)]])
      if (other.sfen !== ops.sfen || other.plies !== ops.plies)
        throw new Error(`readers disagree: shogiops ${ops.sfen} (${ops.plies}), ${name} ${other.sfen} (${other.plies})`);
    console.log([file, 'ok', ops.sfen, ops.plies, ops.mate ? 'mate' : 'nomate', ops.kept].join('\t'));
  } catch (e) {
    console.log([file, 'error:' + e.message].join('\t'));
  }
}
