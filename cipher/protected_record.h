#pragma once

#include <cstddef>
#include <cstdint>

// Whether `data` has the shape of a record made by the platform's data protection service, so
// that the service can be handed it without reading outside it. Little-endian throughout:
//   version (4) | provider id (16) | master key version (4) | master key id (16) | flags (4)
//   description: length (4), bytes
//   cipher algorithm (4) | cipher key bits (4)
//   salt: length (4), bytes
//   HMAC key: length (4), bytes (empty in every record seen)
//   hash algorithm (4) | hash bits (4)
//   second HMAC key, data, signature: each length (4), bytes
// Every field must lie within `data` and the last must end exactly at its end. Field values are
// not judged: the service refuses what it cannot use. Wine's service reads the first HMAC key
// length as a plain 4-byte value and then trusts the lengths it finds: those must fit too.
bool IsProtectedRecord(const uint8_t* data, size_t size);
