#include "files/host_name.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

constexpr char kHex[] = "0123456789ABCDEF";
constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;

// The code point that begins at text[i] and its length in bytes; a byte
// that begins no valid UTF-8 sequence stands for itself, one byte long.
std::uint32_t codePoint(const char* text, int i, int& length)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(text + i);
    length = 1;
    if (p[0] < 0x80) {
        return p[0];
    }
    int more = p[0] >= 0xF0 && p[0] < 0xF5 ? 3 : p[0] >= 0xE0 ? 2 : p[0] >= 0xC2 ? 1 : 0;
    if (more == 0 || p[0] >= 0xF5) {
        return p[0];
    }
    std::uint32_t code = p[0] & (0x3F >> more);
    for (int k = 1; k <= more; ++k) {
        if ((p[k] & 0xC0) != 0x80) {
            return p[0];
        }
        code = code << 6 | (p[k] & 0x3F);
    }
    // Overlong forms and surrogates are no characters.
    const std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (code < least[more] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
        return p[0];
    }
    length = more + 1;
    return code;
}

bool isHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

bool escaped(std::uint32_t code)
{
    // Only ASCII is looked for among the characters named: strchr would
    // take the low byte of any other code point (U+793A as ':', U+4E00 as
    // the string's end).
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) ||
           (code < 0x80 && std::strchr("/\\:*?\"<>|%", static_cast<int>(code)) != nullptr);
}

// The letters of ASCII, Latin-1, Greek and Cyrillic in lower case.
std::uint32_t folded(std::uint32_t code)
{
    if ((code >= 'A' && code <= 'Z') || (code >= 0xC0 && code <= 0xDE && code != 0xD7) ||
        (code >= 0x391 && code <= 0x3AB && code != 0x3A2) || (code >= 0x410 && code <= 0x42F)) {
        return code + 0x20;
    }
    if (code >= 0x400 && code <= 0x40F) {
        return code + 0x50;
    }
    return code;
}

bool ciEqual(const char* a, int aLength, const char* b)
{
    int i = 0;
    int j = 0;
    while (i < aLength && b[j] != '\0') {
        int la = 0;
        int lb = 0;
        if (folded(codePoint(a, i, la)) != folded(codePoint(b, j, lb))) {
            return false;
        }
        i += la;
        j += lb;
    }
    return i == aLength && b[j] == '\0';
}

// Whether the name, up to its first dot and without the spaces before
// it, is a device Windows reserves.
bool reservedName(const char* name)
{
    int base = 0;
    while (name[base] != '\0' && name[base] != '.') {
        ++base;
    }
    while (base > 0 && name[base - 1] == ' ') {
        --base;
    }
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    if (std::any_of(std::begin(kDevices), std::end(kDevices),
                    [&](const char* device) { return ciEqual(name, base, device); })) {
        return true;
    }
    // COM and LPT with a digit, or with the superscripts Windows takes
    // for digits there (U+00B9, U+00B2, U+00B3: two bytes each).
    const bool com = ciEqual(name, 3 < base ? 3 : base, "COM");
    const bool lpt = ciEqual(name, 3 < base ? 3 : base, "LPT");
    if (!(com || lpt) || base < 4) {
        return false;
    }
    if (base == 4) {
        return name[3] >= '0' && name[3] <= '9';
    }
    const auto* p = reinterpret_cast<const std::uint8_t*>(name + 3);
    return base == 5 && p[0] == 0xC2 && (p[1] == 0xB9 || p[1] == 0xB2 || p[1] == 0xB3);
}

class Out {
public:
    explicit Out(char* out) : out(out) {}
    // Puts `bytes` whole, or none when they do not fit.
    void put(const char* bytes, int count)
    {
        if (used + count <= kMaxHostName) {
            std::memcpy(out + used, bytes, static_cast<std::size_t>(count));
            used += count;
        } else {
            cut = true;
        }
    }
    void escape(std::uint8_t byte)
    {
        const char three[] = {'%', kHex[byte >> 4], kHex[byte & 15]};
        put(three, 3);
    }
    int end()
    {
        out[used] = '\0';
        return used;
    }
    int used = 0;
    bool cut = false;

private:
    char* out;
};

std::uint32_t hashOf(std::int32_t parent, const char* name)
{
    std::uint32_t hash = 2166136261u ^ static_cast<std::uint32_t>(parent);
    for (int i = 0; name[i] != '\0';) {
        int length = 0;
        hash = (hash ^ folded(codePoint(name, i, length))) * 16777619u;
        i += length;
    }
    return hash;
}

// The slot of the name in the directory: the one that holds it, or the
// free one where it would go.
HostNameSlot& slotOf(FileSystem& fs, std::int32_t parent, const char* name)
{
    std::uint32_t at = hashOf(parent, name) % kHostNameSlots;
    for (;;) {
        HostNameSlot& slot = fs.hostNames[at];
        if (slot.generation != fs.generation) {
            return slot;
        }
        const FileEntry& other = fs.entries[slot.entry];
        if (other.parent == parent &&
            ciEqual(name, static_cast<int>(std::strlen(name)), entryHostName(fs, other))) {
            return slot;
        }
        at = (at + 1) % kHostNameSlots;
    }
}

bool taken(const HostNameSlot& slot, const FileSystem& fs)
{
    return slot.generation == fs.generation;
}

// Text kept in the model: its offset, or kNoEntry when it is full.
std::uint32_t keep(FileSystem& fs, const char* a, const char* b = "", const char* c = "")
{
    const std::size_t la = std::strlen(a);
    const std::size_t lb = std::strlen(b);
    const std::size_t lc = std::strlen(c);
    if (fs.textUsed + la + lb + lc + 1 > static_cast<std::size_t>(kFileTextSize)) {
        return kNoEntry;
    }
    const std::uint32_t at = fs.textUsed;
    char* p = fs.text + at;
    std::memcpy(p, a, la);
    std::memcpy(p + la, b, lb);
    std::memcpy(p + la + lb, c, lc);
    p[la + lb + lc] = '\0';
    fs.textUsed += static_cast<std::uint32_t>(la + lb + lc + 1);
    return at;
}

// Said once, as the file system's finding, in the slot kept for it.
void markFull(FileSystem& fs)
{
    if (!fs.full && fs.findingCount < kMaxFileFindings) {
        const std::int64_t most = kMaxFileEntries;
        fs.findings[fs.findingCount++] =
            FileFinding{-1, makeFinding(FindingCode::kListingFull, &most, 1)};
    }
    fs.full = true;
}

// The name with ~N before its last dot (not a leading one).
void numbered(const char* name, std::uint32_t n, char* out)
{
    const int length = static_cast<int>(std::strlen(name));
    int dot = length;
    for (int i = length - 1; i > 0; --i) {
        if (name[i] == '.') {
            dot = i;
            break;
        }
    }
    char suffix[16];
    int s = 0;
    suffix[s++] = '~';
    char digits[12];
    int d = 0;
    do {
        digits[d++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (d > 0) {
        suffix[s++] = digits[--d];
    }
    // The name before the dot is cut, at a character's end, to leave room.
    int keepBytes = dot;
    while (keepBytes + s + (length - dot) > kMaxHostName) {
        --keepBytes;
        while (keepBytes > 0 && (static_cast<std::uint8_t>(name[keepBytes]) & 0xC0) == 0x80) {
            --keepBytes;
        }
    }
    std::memcpy(out, name, static_cast<std::size_t>(keepBytes));
    std::memcpy(out + keepBytes, suffix, static_cast<std::size_t>(s));
    std::memcpy(out + keepBytes + s, name + dot, static_cast<std::size_t>(length - dot));
    out[keepBytes + s + length - dot] = '\0';
}

}  // namespace

int hostName(const char* name, char* out)
{
    Out to(out);
    const bool dots = std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
    const bool reserved = reservedName(name);
    const int length = static_cast<int>(std::strlen(name));
    for (int i = 0; i < length && !to.cut;) {
        int bytes = 0;
        const std::uint32_t code = codePoint(name, i, bytes);
        const bool last = i + bytes == length;
        // The decoded name's own escapes stand as they are.
        if (code == '%' && isHex(name[i + 1]) && isHex(name[i + 2])) {
            to.put(name + i, 3);
            i += 3;
            continue;
        }
        // A byte that is no character is escaped as the controls are.
        const bool invalid = bytes == 1 && code >= 0x80;
        if (invalid || escaped(code) || dots || (reserved && i == 0) || (i == 0 && code == ' ') ||
            (last && (code == ' ' || code == '.'))) {
            for (int k = 0; k < bytes; ++k) {
                to.escape(static_cast<std::uint8_t>(name[i + k]));
            }
        } else {
            to.put(name + i, bytes);
        }
        i += bytes;
    }
    if (to.used == 0) {
        to.escape(' ');
    }
    // A name cut short must not end in what Windows drops.
    while (to.cut && to.used > 0 && (out[to.used - 1] == ' ' || out[to.used - 1] == '.')) {
        --to.used;
    }
    return to.end();
}

void clearFileSystem(FileSystem& fs)
{
    fs.type = FileSystemType::kNone;
    fs.title = nullptr;
    fs.evidenceCount = 0;
    fs.geometry = FileGeometry{};
    fs.freeBytes = -1;
    fs.entryCount = 0;
    fs.findingCount = 0;
    fs.full = false;
    fs.textUsed = 0;
    fs.allocationCount = 0;
    // A new generation frees every slot; once in 2^32 clears they are
    // emptied for real.
    if (++fs.generation == 0) {
        std::memset(fs.hostNames, 0, sizeof fs.hostNames);
        fs.generation = 1;
    }
}

FileEntry blankFileEntry()
{
    FileEntry entry{};
    entry.parent = -1;
    entry.loadAddress = -1;
    entry.execAddress = -1;
    entry.date = FileDate{-1, -1, -1, -1, -1, -1};
    entry.first = -1;
    entry.complete = true;
    entry.sizeFrom = SizeFrom::kDirectory;
    return entry;
}

int addFileEntry(FileSystem& fs, const FileEntry& entry, const char* name)
{
    if (fs.full || fs.entryCount >= kMaxFileEntries || entry.parent >= fs.entryCount) {
        markFull(fs);
        return -1;
    }
    char host[kHostNameSize];
    hostName(name, host);
    const bool live = !entry.deleted;
    HostNameSlot* slot = nullptr;
    if (live) {
        slot = &slotOf(fs, entry.parent, host);
        if (taken(*slot, fs)) {
            // The first ~N free from where the last collision of this name
            // stopped: each number is tried once for a name.
            HostNameSlot& first = *slot;
            char base[kHostNameSize];
            std::memcpy(base, host, sizeof host);
            for (std::uint32_t n = first.next == 0 ? 1 : first.next;; ++n) {
                numbered(base, n, host);
                slot = &slotOf(fs, entry.parent, host);
                if (!taken(*slot, fs)) {
                    first.next = n + 1;
                    break;
                }
            }
        }
    }
    const char* parentPath = entry.parent >= 0 ? entryPath(fs, fs.entries[entry.parent]) : "";
    const std::uint32_t nameAt = keep(fs, name);
    const std::uint32_t pathAt =
        nameAt == kNoEntry ? kNoEntry : keep(fs, parentPath, entry.parent >= 0 ? "/" : "", host);
    if (pathAt == kNoEntry) {
        markFull(fs);
        return -1;
    }
    const int index = fs.entryCount++;
    FileEntry& kept = fs.entries[index];
    kept = entry;
    kept.name = nameAt;
    kept.path = pathAt;
    kept.firstFinding = fs.findingCount;
    kept.findingCount = 0;
    if (slot != nullptr) {
        *slot = HostNameSlot{index, 0, fs.generation};
    }
    return index;
}

bool addFileFinding(FileSystem& fs, int entry, FindingCode code,
                    std::initializer_list<std::int64_t> values)
{
    if (entry < -1 || entry >= fs.entryCount) {
        return false;
    }
    // The last slot is the listing full finding's.
    if (fs.full || fs.findingCount >= kMaxFileFindings - 1) {
        markFull(fs);
        return false;
    }
    if (entry >= 0) {
        FileEntry& kept = fs.entries[entry];
        if (kept.firstFinding + kept.findingCount != fs.findingCount) {
            return false;
        }
        ++kept.findingCount;
    }
    fs.findings[fs.findingCount++] =
        FileFinding{entry, makeFinding(code, values.begin(), static_cast<int>(values.size()))};
    return true;
}

bool addEvidence(FileSystem& fs, FindingCode code, std::initializer_list<std::int64_t> values)
{
    if (fs.evidenceCount >= kMaxEvidence) {
        return false;
    }
    fs.evidence[fs.evidenceCount++] =
        makeFinding(code, values.begin(), static_cast<int>(values.size()));
    return true;
}

const char* entryName(const FileSystem& fs, const FileEntry& entry)
{
    return fs.text + entry.name;
}

const char* entryPath(const FileSystem& fs, const FileEntry& entry)
{
    return fs.text + entry.path;
}

const char* entryHostName(const FileSystem& fs, const FileEntry& entry)
{
    const char* path = entryPath(fs, entry);
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}
