#include "tests/mail/mapi_call.h"

#include <fstream>
#include <iterator>

namespace testing_support {

namespace {

// Both directions walk the same list of fields.
template <typename Archive>
void Fields(Archive& a, MapiCall& c) {
    a(c.session), a(c.uiParam), a(c.flags), a(c.reserved);
    a(c.hasMessage), a(c.messageReserved), a(c.subject), a(c.noteText), a(c.messageType);
    a(c.dateReceived), a(c.conversationId), a(c.messageFlags), a(c.hasOriginator);
    a(c.recipCount), a(c.hasRecips), a(c.fileCount);
    a(c.hasFile), a(c.fileReserved), a(c.fileFlags), a(c.position), a(c.pathName);
    a(c.fileName), a(c.hasFileType), a(c.attachmentOpened), a(c.attachmentBytes);
}

struct Writer {
    std::string out;
    // Written in the machine's own byte order, eight bytes for every number.
    void operator()(uint64_t v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); }
    void operator()(uint32_t v) { (*this)(uint64_t{v}); }
    void operator()(bool v) { (*this)(uint64_t{v}); }
    void operator()(const std::string& v) {
        (*this)(uint64_t{v.size()});
        out += v;
    }
    void operator()(const Text& v) {
        (*this)(v.has_value());
        if (v) (*this)(*v);
    }
};

struct Reader {
    const std::string& in;
    size_t at = 0;
    bool ok = true;
    void operator()(uint64_t& v) {
        // at never passes in.size(), so the subtraction cannot wrap; once ok is false, every later
        // read leaves its value untouched.
        if (!(ok = ok && in.size() - at >= sizeof v)) return;
        in.copy(reinterpret_cast<char*>(&v), sizeof v, at);
        at += sizeof v;
    }
    void operator()(uint32_t& v) {
        uint64_t wide = 0;
        (*this)(wide);
        v = static_cast<uint32_t>(wide);
    }
    void operator()(bool& v) {
        uint64_t wide = 0;
        (*this)(wide);
        v = wide != 0;
    }
    void operator()(std::string& v) {
        uint64_t size = 0;
        (*this)(size);
        // A stored length longer than the bytes left fails rather than reading past the end.
        if (!(ok = ok && in.size() - at >= size)) return;
        v = in.substr(at, size);
        at += size;
    }
    void operator()(Text& v) {
        bool present = false;
        (*this)(present);
        std::string bytes;
        if (present) (*this)(bytes);
        v = present ? Text(std::move(bytes)) : std::nullopt;
    }
};

}  // namespace

// The call is taken by value because Fields needs a non-const reference.
bool WriteMapiCall(const std::wstring& file, MapiCall call) {
    Writer writer;
    Fields(writer, call);
    std::ofstream stream(file.c_str(), std::ios::binary | std::ios::trunc);
    stream << writer.out;
    return static_cast<bool>(stream.flush());
}

std::optional<MapiCall> ReadMapiCall(const std::wstring& file) {
    std::ifstream stream(file.c_str(), std::ios::binary);
    if (!stream) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    MapiCall call;
    Reader reader{bytes};
    Fields(reader, call);
    // A failed read, or bytes left over, means the file does not match this layout, so no record
    // is returned.
    if (!reader.ok || reader.at != bytes.size()) return std::nullopt;
    return call;
}

}  // namespace testing_support
