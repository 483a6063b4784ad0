// Hands one protocol line to the engine. The line goes through the heap, not
// the stack: the stack is a few MiB, a pasted line may be longer. Returns 1
// while the engine goes on, 0 when it has ended, and null when the line does
// not fit in the engine's memory.
export function sendLine(engine, line) {
  const size = engine.lengthBytesUTF8(line) + 1;
  const pointer = engine._malloc(size);
  if (!pointer) return null;
  try {
    engine.stringToUTF8(line, pointer, size);
    return engine._varnock_line(pointer);
  } finally {
    engine._free(pointer);
  }
}
