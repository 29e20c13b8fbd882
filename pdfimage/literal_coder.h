// Deflate's bytes-and-runs coding, what zlib's run-length strategy writes, in two passes over the
// bytes (count, then send) at about three times zlib's speed: a photograph's filtered noise is a
// symbol a byte, and zlib took most of a photograph's page on it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pdfimage {

// Room that CodeLiterals may use for `n` bytes.
size_t LiteralsBound(size_t n);

// Codes `n` bytes as raw deflate (RFC 1951), each byte a literal or part of a run of the byte
// before it (distance 1, 3 to 258 at a time), in blocks of their own Huffman codes or stored
// where that is smaller. Runs look back only within these bytes, so the stream stands alone.
// The last piece of a stream ends with a final block; any other ends as zlib's sync flush ends
// it, with an empty stored block on a byte boundary. Returns the bytes written to `out`, which
// holds LiteralsBound(n).
size_t CodeLiterals(const uint8_t* in, size_t n, bool last, uint8_t* out);

}  // namespace pdfimage
