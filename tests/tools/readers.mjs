// What the record checks need, loaded once: a strict Shift_JIS decoder and the rules and KIF
// libraries (npm ci in this folder). Either missing ends the process with status 77, so that
// the caller can skip.
export const SKIP = 77;

export function shiftJisDecoder() {
  try {
    return new TextDecoder('shift_jis', { fatal: true });
  } catch (e) {
    console.log('skip: this node cannot decode Shift_JIS');
    process.exit(SKIP);
  }
}

export async function loadReaders() {
  try {
    return {
      kif: await import('shogiops/notation/kif'),
      sfen: await import('shogiops/sfen'),
      util: await import('shogiops/util'),
      tsshogi: await import('tsshogi'),
      jkf: (await import('json-kifu-format')).default,
    };
  } catch (e) {
    console.log('skip: npm packages missing (' + e.message.split('\n')[0] + ')');
    process.exit(SKIP);
  }
}
