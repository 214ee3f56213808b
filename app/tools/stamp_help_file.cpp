// Gives a compiled help file the time of SOURCE_DATE_EPOCH:
// stamp_help_file <Vornel.chm>.
//
// The help compiler writes the time of day of the build, in milliseconds
// since midnight, into two places: the file header (big-endian) and the
// entry of code 10 in the #SYSTEM file (little-endian), which lies
// uncompressed in content section 0.  Both are replaced by the time of day
// of SOURCE_DATE_EPOCH, so that two builds of one source give the same file.
// Without SOURCE_DATE_EPOCH the file is left as it is.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

std::uint64_t ReadLittle(const Bytes& data, std::size_t at, int size) {
    std::uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | data.at(at + static_cast<std::size_t>(i));
    return value;
}

// The variable-length numbers of the directory: 7 bits a byte, high bit set
// on every byte but the last.
std::uint64_t ReadEncoded(const Bytes& data, std::size_t& at) {
    std::uint64_t value = 0;
    unsigned char byte = 0;
    do {
        byte = data.at(at++);
        value = value << 7 | (byte & 0x7fU);
    } while ((byte & 0x80U) != 0);
    return value;
}

struct Entry {
    std::uint64_t section = 0;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// The directory entry named `wanted`, from the listing chunks.
std::optional<Entry> FindEntry(const Bytes& data, std::string_view wanted) {
    const std::size_t directory = ReadLittle(data, 0x48, 8);
    if (data.size() < directory + 0x54 ||
        std::string_view(reinterpret_cast<const char*>(&data[directory]), 4) != "ITSP")
        return std::nullopt;
    const std::size_t header_length = ReadLittle(data, directory + 0x08, 4);
    const std::size_t chunk_size = ReadLittle(data, directory + 0x10, 4);
    const std::size_t chunks = ReadLittle(data, directory + 0x2c, 4);
    for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
        const std::size_t start = directory + header_length + chunk * chunk_size;
        if (start + chunk_size > data.size())
            return std::nullopt;
        if (std::string_view(reinterpret_cast<const char*>(&data[start]), 4) != "PMGL")
            continue;
        const std::size_t end = start + chunk_size - ReadLittle(data, start + 4, 4);
        std::size_t at = start + 0x14;
        while (at < end) {
            const std::size_t name_length = ReadEncoded(data, at);
            const std::string_view name(reinterpret_cast<const char*>(&data.at(at)), name_length);
            at += name_length;
            Entry entry;
            entry.section = ReadEncoded(data, at);
            entry.offset = ReadEncoded(data, at);
            entry.length = ReadEncoded(data, at);
            if (name == wanted)
                return entry;
        }
    }
    return std::nullopt;
}

bool Stamp(Bytes& data, std::uint32_t stamp) {
    if (data.size() < 0x60 ||
        std::string_view(reinterpret_cast<const char*>(data.data()), 4) != "ITSF" ||
        ReadLittle(data, 0x04, 4) != 3)
        return false;
    for (int i = 0; i < 4; ++i)
        data[0x10 + static_cast<std::size_t>(i)] =
            static_cast<unsigned char>(stamp >> (24 - 8 * i));

    const std::optional<Entry> system = FindEntry(data, "/#SYSTEM");
    if (!system || system->section != 0)
        return false;
    const std::size_t content = ReadLittle(data, 0x58, 8);
    std::size_t at = content + system->offset + 4; // after the #SYSTEM version
    const std::size_t end = content + system->offset + system->length;
    if (end > data.size())
        return false;
    while (at + 4 <= end) {
        const std::uint64_t code = ReadLittle(data, at, 2);
        const std::size_t length = ReadLittle(data, at + 2, 2);
        if (code == 10 && length >= 4 && at + 4 + length <= end) {
            for (int i = 0; i < 4; ++i)
                data[at + 4 + static_cast<std::size_t>(i)] =
                    static_cast<unsigned char>(stamp >> (8 * i));
            return true;
        }
        at += 4 + length;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: stamp_help_file <file.chm>\n");
        return 2;
    }
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (epoch == nullptr || *epoch == '\0')
        return 0;
    char* epoch_end = nullptr;
    const unsigned long long seconds = std::strtoull(epoch, &epoch_end, 10);
    if (*epoch_end != '\0') {
        std::fprintf(stderr, "stamp_help_file: SOURCE_DATE_EPOCH is not a number: %s\n", epoch);
        return 2;
    }
    const auto stamp = static_cast<std::uint32_t>(seconds % 86400 * 1000);

    Bytes data;
    {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "stamp_help_file: cannot read %s\n", argv[1]);
            return 1;
        }
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool stamped = false;
    try {
        stamped = Stamp(data, stamp);
    } catch (const std::out_of_range&) {
        stamped = false;
    }
    if (!stamped) {
        std::fprintf(stderr, "stamp_help_file: %s is not a help file of the expected layout\n",
                     argv[1]);
        return 1;
    }
    const std::string temporary = std::string(argv[1]) + ".stamped";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()),
                  static_cast<std::streamsize>(data.size()));
        if (!out.flush()) {
            std::fprintf(stderr, "stamp_help_file: cannot write %s\n", temporary.c_str());
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), argv[1]) != 0) {
        std::fprintf(stderr, "stamp_help_file: cannot replace %s\n", argv[1]);
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
