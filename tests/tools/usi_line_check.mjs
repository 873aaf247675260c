// Replays mating lines in USI moves with shogiops, a rules library nobody here wrote.
//
//   node usi_line_check.mjs FILE
//
// FILE holds one line per case: an SFEN, a tab, the moves in USI separated by blanks. For each
// case prints one line: "mate" when every move is legal, every move of the side to move at the
// start gives check and the line ends in checkmate, else "error:<reason>". Exit status 77 when
// the packages are not installed (npm ci in this folder), so the caller can tell.
import { readFileSync } from 'node:fs';
import { loadReaders } from './readers.mjs';

const { sfen, util } = await loadReaders();

function replay(position, moves) {
  const parsed = sfen.parseSfen('standard', position, true);
  if (parsed.isErr) throw new Error('position: ' + parsed.error.message);
  const pos = parsed.value;
  const attacker = pos.turn;
  moves.forEach((text, i) => {
    const move = util.parseUsi(text);
    if (!move || !pos.isLegal(move)) throw new Error(`ply ${i + 1} ${text} illegal`);
    const mover = pos.turn;
    pos.play(move);
    if (mover === attacker && !pos.isCheck()) throw new Error(`ply ${i + 1} ${text} is no check`);
  });
  if (!pos.isCheckmate()) throw new Error('no checkmate at the end');
}

for (const line of readFileSync(process.argv[2], 'utf8').split('\n')) {
  if (line === '') continue;
  const [position, moves] = line.split('\t');
  try {
    replay(position, moves.split(' ').filter((m) => m !== ''));
    console.log('mate');
  } catch (e) {
    console.log('error:' + e.message);
  }
}
