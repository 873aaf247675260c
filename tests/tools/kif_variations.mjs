// Reads KIF records with their variations (変化：N手) and tells what two readers make of them.
//
//   node kif_variations.mjs FILE...
//
// For each file prints one tab-separated line per line of play that tsshogi (the reader of
// ShogiHome) reads, the main line first, then each variation:
//   FILE  main|variation  <first ply>  <plies from there>  <USI moves from there>  mate|nomate
// and last a line FILE  readers  agree|<what differs>. mate: shogiops, replaying the whole line
// from the record's starting position, finds the end a checkmate. The variations are compared
// with those json-kifu-format (the reader of Kifu for JS) reads: the same first plies and
// lengths. An unreadable file gives FILE  error:<reason>. Exit status 77 when node lacks
// Shift_JIS decoding or the packages are not installed (npm ci in this folder).
import { readFileSync } from 'node:fs';
import { loadReaders, shiftJisDecoder } from './readers.mjs';

const decoder = shiftJisDecoder();
const { tsshogi, jkf, sfen, util } = await loadReaders();

// Every line of play: the main line, then one per branch, each as the moves from its first ply
// after the moves `prefix` that lead to it. A node's `branch` is its next sibling at the same ply.
function linesOf(record) {
  const lines = [];
  const walk = (node, prefix, isMain) => {
    const moves = [];
    for (let n = node; n && n.move instanceof tsshogi.Move; n = n.next) moves.push(n.move.usi);
    lines.push({ first: node.ply, moves, prefix });
    const before = prefix.slice();
    for (let n = node; n && n.move instanceof tsshogi.Move; n = n.next) {
      // A variation's own first node has its siblings walked by the line it branches from.
      if (isMain || n !== node)
        for (let b = n.branch; b; b = b.branch)
          if (b.move instanceof tsshogi.Move) walk(b, before.slice(), false);
      before.push(n.move.usi);
    }
  };
  if (record.first.next) walk(record.first.next, [], true);
  return lines;
}

function mates(initialSfen, moves) {
  const parsed = sfen.parseSfen('standard', initialSfen);
  if (parsed.isErr) throw new Error('shogiops: ' + parsed.error.message);
  const pos = parsed.value;
  for (const usi of moves) {
    const md = util.parseUsi(usi);
    if (!md || !pos.isLegal(md)) throw new Error(`shogiops: ${usi} is not legal`);
    pos.play(md);
  }
  return pos.isCheckmate();
}

// json-kifu-format's forks, as "first ply:plies" texts, in the order it holds them.
function jkfForks(text) {
  const player = jkf.JKFPlayer.parseKIF(text);
  const found = [];
  const visit = (moves, offset) => {
    moves.forEach((m, i) => {
      for (const fork of m.forks || []) {
        const plies = fork.filter((f) => f.move !== undefined).length;
        found.push(`${offset + i}:${plies}`);
        visit(fork, offset + i);
      }
    });
  };
  visit(player.kifu.moves, 0);
  return found;
}

for (const file of process.argv.slice(2)) {
  try {
    const text = decoder.decode(readFileSync(file));
    const record = tsshogi.importKIF(text);
    if (record instanceof Error) throw new Error('tsshogi: ' + record.message);
    const initial = record.initialPosition.sfen;
    const lines = linesOf(record);
    const seen = [];
    lines.forEach((l, i) => {
      const mate = mates(initial, l.prefix.concat(l.moves));
      if (i > 0) seen.push(`${l.first}:${l.moves.length}`);
      console.log([file, i === 0 ? 'main' : 'variation', l.first, l.moves.length, l.moves.join(' '),
        mate ? 'mate' : 'nomate'].join('\t'));
    });
    const forks = jkfForks(text);
    const sorted = (a) => a.slice().sort().join(',');
    console.log([file, 'readers', sorted(forks) === sorted(seen) ? 'agree'
      : `json-kifu-format ${sorted(forks)}, tsshogi ${sorted(seen)}`].join('\t'));
  } catch (e) {
    console.log([file, 'error:' + e.message].join('\t'));
  }
}
