// The fixed-size record of the print-job pipe: the driver's requests and our replies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int32_t CMD_STARTDOC = 1001;
constexpr int32_t CMD_ADD_PAGE = 1002;
constexpr int32_t CMD_ENDDOC = 1003;

constexpr int32_t kColorModeMonochrome = 1;
constexpr int32_t kOrientationLandscape = 2;

// Little-endian, strings UTF-16LE zero-terminated within their field. The same layout serves for
// requests and replies; fields a command does not name travel back unchanged.
struct PipePacket {
    int32_t command;
    int32_t jobId;
    char16_t documentName[1024];
    char16_t pageFile[1024];
    int32_t colorMode;
    char16_t formName[260];
    int32_t orientation;
};

constexpr size_t kPipePacketSize = 4632;
static_assert(sizeof(PipePacket) == kPipePacketSize, "the wire record is 4632 bytes");
static_assert(offsetof(PipePacket, command) == 0);
static_assert(offsetof(PipePacket, jobId) == 4);
static_assert(offsetof(PipePacket, documentName) == 8);
static_assert(offsetof(PipePacket, pageFile) == 2056);
static_assert(offsetof(PipePacket, colorMode) == 4104);
static_assert(offsetof(PipePacket, formName) == 4108);
static_assert(offsetof(PipePacket, orientation) == 4628);

// Reads a string field up to its first zero, or to the field's end when the sender left no zero.
template <size_t N>
std::u16string ReadPacketString(const char16_t (&field)[N]) {
    size_t length = 0;
    while (length < N && field[length] != 0) ++length;
    return std::u16string(field, length);
}

// Writes a string into a field, cut so that the terminating zero always fits; the rest of the
// field is zeroed.
template <size_t N>
void WritePacketString(char16_t (&field)[N], const std::u16string& text) {
    size_t length = text.size() < N ? text.size() : N - 1;
    for (size_t i = 0; i < N; ++i) field[i] = i < length ? text[i] : u'\0';
}

// What the connection thread makes of the job queue's result: the job id goes into the reply of a
// start-of-document, a failed page or end-of-document gets command 0, anything else comes back as
// it was sent.
void ApplyDispatchResult(PipePacket& packet, int32_t result);

// The session's pipe name: "\\.\pipe\" + class name + session id in decimal.
std::u16string MakePipeName(const std::u16string& className, uint32_t sessionId);
