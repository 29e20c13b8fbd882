// One MAPISendMail call as the stand-in mail library saw it: written to a file by the library,
// read back by the tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace testing_support {

using Text = std::optional<std::string>;  // empty: a null pointer

struct MapiCall {
    uint64_t session = 0;
    uint64_t uiParam = 0;
    uint32_t flags = 0;
    uint32_t reserved = 0;

    bool hasMessage = false;
    uint32_t messageReserved = 0;
    Text subject, noteText, messageType, dateReceived, conversationId;
    uint32_t messageFlags = 0;
    bool hasOriginator = false;
    uint32_t recipCount = 0;
    bool hasRecips = false;
    uint32_t fileCount = 0;

    // The first file descriptor, when there is one.
    bool hasFile = false;
    uint32_t fileReserved = 0;
    uint32_t fileFlags = 0;
    uint32_t position = 0;
    Text pathName, fileName;
    bool hasFileType = false;

    // The attachment as the library found it during the call, opened by its ANSI path.
    bool attachmentOpened = false;
    std::string attachmentBytes;
};

bool WriteMapiCall(const std::wstring& file, MapiCall call);
std::optional<MapiCall> ReadMapiCall(const std::wstring& file);

}  // namespace testing_support
