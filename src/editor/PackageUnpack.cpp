#include "PackageUnpack.h"

#include "EditorText.h"

#include <QFile>

#include <zip.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace {

// The collection entries, newest first: the first the archive holds is read.
struct CollectionEntry {
    const char* name;
    // Whether the entry's contents, once out of the zip, are themselves a zstd stream.
    bool zstd;
};
// The order is the preference, and the positions match those of the found array in
// LexibellUnpackCollection.
constexpr CollectionEntry kCollections[]
    = { { "collection.anki21b", true }, { "collection.anki21", false }, { "collection.anki2", false } };

constexpr size_t kChunk = 64 * 1024;

// How long a name a refusal quotes.
constexpr qsizetype kQuotedNameChars = 80;

// libzip reads the archive through the device, a piece at a time, so that a package is never all in
// memory. The device belongs to the caller and stays open.
class DeviceSource {
public:
    DeviceSource(QIODevice& device, const std::atomic<bool>* stop)
        : m_device(device)
        , m_stop(stop)
    {
        zip_error_init(&m_error);
    }
    ~DeviceSource() { zip_error_fini(&m_error); }
    DeviceSource(const DeviceSource&) = delete;
    DeviceSource& operator=(const DeviceSource&) = delete;

    static zip_int64_t Callback(void* self, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        return static_cast<DeviceSource*>(self)->Command(data, len, cmd);
    }

private:
    // Records the code for libzip, which fetches it with ZIP_SOURCE_ERROR after a command returns
    // -1.
    zip_int64_t Fail(int code)
    {
        zip_error_set(&m_error, code, 0);
        return -1;
    }

    zip_int64_t Command(void* data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            return m_device.seek(0) ? 0 : Fail(ZIP_ER_SEEK);
        case ZIP_SOURCE_READ: {
            // libzip reads the whole directory before it answers; a stop ends that too.
            if (StopRaised(m_stop))
                return Fail(ZIP_ER_READ);
            const qint64 read = m_device.read(
                static_cast<char*>(data), static_cast<qint64>(std::min<zip_uint64_t>(len, qint64(1) << 30)));
            return read < 0 ? Fail(ZIP_ER_READ) : read;
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            zip_stat_t* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, len, &m_error);
            if (!stat)
                return -1;
            zip_stat_init(stat);
            stat->size = static_cast<zip_uint64_t>(m_device.size());
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&m_error, data, len);
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_SEEK: {
            const zip_int64_t at = zip_source_seek_compute_offset(static_cast<zip_uint64_t>(m_device.pos()),
                static_cast<zip_uint64_t>(m_device.size()), data, len, &m_error);
            if (at < 0)
                return -1;
            return m_device.seek(at) ? 0 : Fail(ZIP_ER_SEEK);
        }
        case ZIP_SOURCE_TELL:
            return m_device.pos();
        case ZIP_SOURCE_ACCEPT_EMPTY:
            return 0; // an empty file is no archive
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_SEEKABLE | zip_source_make_command_bitmap(ZIP_SOURCE_ACCEPT_EMPTY, -1);
        default:
            return Fail(ZIP_ER_OPNOTSUPP);
        }
    }

    QIODevice& m_device;
    const std::atomic<bool>* m_stop;
    zip_error_t m_error;
};

struct ZipDiscard {
    // Closes the archive without writing to it and releases its source too, which calls back into
    // DeviceSource.
    void operator()(zip_t* zip) const { zip_discard(zip); }
};
struct ZipFileClose {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
struct ZstdFree {
    void operator()(ZSTD_DCtx* context) const { ZSTD_freeDCtx(context); }
};

// An entry name that would lead out of the folder it is unpacked in: absolute (with "/", "\" or a
// drive letter) or with ".." as one of its parts, whichever slash divides them.
bool IsUnsafeEntryName(QStringView name)
{
    if (name.startsWith(u'/') || name.startsWith(u'\\'))
        return true;
    if (name.size() >= 2 && name[1] == u':' && name[0].isLetter())
        return true;
    // Goes through the parts between slashes: "a/../b" gives "a" and then "..", which is refused,
    // while "a..b" is a single part and passes.
    qsizetype start = 0;
    while (start <= name.size()) {
        qsizetype end = start;
        while (end < name.size() && name[end] != u'/' && name[end] != u'\\')
            ++end;
        if (name.sliced(start, end - start) == u"..")
            return true;
        start = end + 1;
    }
    return false;
}

// A name as a refusal quotes it: control characters and bytes that were no UTF-8 as '?', cut short.
QString QuotedName(const QString& name)
{
    QString quoted = CutText(name, kQuotedNameChars);
    for (QChar& c : quoted)
        if (c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter)
            c = u'?';
    return quoted;
}

// Little-endian numbers of a zip header.
quint64 LittleEndian(QByteArrayView bytes, qsizetype at, int size)
{
    quint64 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<uchar>(bytes[at + i]);
    return value;
}

// Does a name that the archive marks as UTF-8 hold bytes that libzip refuses as such: no UTF-8, or
// a control character other than tab, CR and LF?
bool IsNameRefusedAsUtf8(QByteArrayView name)
{
    if (!name.isValidUtf8())
        return true;
    return std::any_of(name.begin(), name.end(), [](char c) {
        const auto byte = static_cast<uchar>(c);
        return byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n';
    });
}

// libzip refuses a whole archive as inconsistent when a name marked as UTF-8 is not, and tells no
// more. Its central directory is walked here, after such a refusal, for the first such name, so that
// the refusal can say what is wrong; nullopt when there is none, or the directory cannot be walked.
std::optional<QByteArray> NameNotUtf8(QIODevice& device, const std::atomic<bool>* stop)
{
    constexpr qsizetype kEndSize = 22; // the end of central directory record, without its comment
    constexpr qsizetype kEntrySize = 46; // a central directory entry, without its name and fields
    constexpr quint64 kUtf8Flag = 0x0800;
    const qint64 size = device.size();
    const qint64 tailAt = std::max<qint64>(0, size - kEndSize - 0xFFFF);
    if (!device.seek(tailAt))
        return std::nullopt;
    const QByteArray tail = device.read(size - tailAt);
    const qsizetype end = tail.lastIndexOf(QByteArrayView("PK\x05\x06", 4));
    if (end < 0 || end + kEndSize > tail.size())
        return std::nullopt;
    quint64 entries = LittleEndian(tail, end + 10, 2);
    quint64 at = LittleEndian(tail, end + 16, 4);
    // An archive of the 64-bit form keeps its numbers in a record of its own, which a locator just
    // before the end record points to.
    if ((entries == 0xFFFF || at == 0xFFFFFFFF) && end >= 20 && tail.sliced(end - 20, 4) == "PK\x06\x07") {
        if (!device.seek(static_cast<qint64>(LittleEndian(tail, end - 20 + 8, 8))))
            return std::nullopt;
        const QByteArray record = device.read(56);
        if (record.size() < 56 || !record.startsWith("PK\x06\x06"))
            return std::nullopt;
        entries = LittleEndian(record, 32, 8);
        at = LittleEndian(record, 48, 8);
    }
    for (quint64 i = 0; i < entries && !StopRaised(stop); ++i) {
        if (at > static_cast<quint64>(size) || !device.seek(static_cast<qint64>(at)))
            return std::nullopt;
        const QByteArray header = device.read(kEntrySize);
        if (header.size() < kEntrySize || !header.startsWith("PK\x01\x02"))
            return std::nullopt;
        const quint64 nameSize = LittleEndian(header, 28, 2);
        const QByteArray name = device.read(static_cast<qint64>(nameSize));
        if (static_cast<quint64>(name.size()) < nameSize)
            return std::nullopt;
        if ((LittleEndian(header, 8, 2) & kUtf8Flag) && IsNameRefusedAsUtf8(name))
            return name;
        at += kEntrySize + nameSize + LittleEndian(header, 30, 2) + LittleEndian(header, 32, 2);
    }
    return std::nullopt;
}

// Tells an entry packed or encrypted in a way that cannot be read from all other failures, which
// count as damage, a failing device included.
ImportProblem ZipReadProblem(int zipError)
{
    switch (zipError) {
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return ImportProblem::PackageUnsupported;
    default:
        return ImportProblem::PackageDamaged;
    }
}

QString MegabytesOf(qint64 bytes)
{
    // Rounds up, so 1 byte gives 1 and 1048577 bytes give 2.
    return QString::number((bytes + (1 << 20) - 1) >> 20);
}

// What the zstd decoder's error means: a frame that asks for what the decoder will not give (a window
// past its limit, a dictionary) is packed in a way that cannot be read; anything else is damage.
ImportProblem ZstdProblem(size_t error)
{
    switch (ZSTD_getErrorCode(error)) {
    case ZSTD_error_frameParameter_windowTooLarge:
    case ZSTD_error_frameParameter_unsupported:
    case ZSTD_error_dictionary_wrong:
        return ImportProblem::PackageUnsupported;
    default:
        return ImportProblem::PackageDamaged;
    }
}

// Unpacks one entry of the archive into out, through the zstd decoder when asked, keeping every stage
// within the limit of the entry's packed size, and the entry within the size the archive claims for it
// (claimed; -1 when it claims none).
class EntryUnpacker {
public:
    EntryUnpacker(QFile& out, qint64 limit, qint64 claimed, const std::atomic<bool>* stop)
        : m_out(out)
        , m_limit(limit)
        , m_claimed(claimed)
        , m_stop(stop)
    {
    }

    ReadOutcome Unpack(zip_t* zip, zip_uint64_t index, bool zstd)
    {
        std::unique_ptr<zip_file_t, ZipFileClose> file(zip_fopen_index(zip, index, 0));
        if (!file)
            return Refused(ZipReadProblem(zip_error_code_zip(zip_get_error(zip))));
        if (zstd) {
            m_zstd.reset(ZSTD_createDCtx());
            if (!m_zstd)
                return Refused(ImportProblem::PackageDamaged);
            m_zstdOut.resize(ZSTD_DStreamOutSize());
        }
        std::vector<char> chunk(kChunk);
        qint64 entryBytes = 0;
        for (;;) {
            if (StopRaised(m_stop))
                return Refused(ImportProblem::ReadingStopped);
            // libzip inflates on past the size the entry claims, until its checksum fails: no more
            // than one byte beyond the claim is asked for, and that byte refuses the entry.
            const qint64 wanted = m_claimed < 0 ? qint64(kChunk) : std::min<qint64>(kChunk, m_claimed - entryBytes + 1);
            const zip_int64_t read = zip_fread(file.get(), chunk.data(), static_cast<zip_uint64_t>(wanted));
            if (read < 0)
                return Refused(ZipReadProblem(zip_error_code_zip(zip_file_get_error(file.get()))));
            if (read == 0)
                break;
            entryBytes += read;
            if (m_claimed >= 0 && entryBytes > m_claimed)
                return Refused(ImportProblem::PackageDamaged);
            if (entryBytes > m_limit)
                return TooLarge();
            const QByteArrayView bytes(chunk.data(), static_cast<qsizetype>(read));
            const ImportProblem problem = zstd ? Decode(bytes) : Write(bytes);
            if (problem != ImportProblem::None)
                return problem == ImportProblem::PackageTooLarge ? TooLarge() : Refused(problem);
        }
        if (m_claimed >= 0 && entryBytes != m_claimed)
            return Refused(ImportProblem::PackageDamaged);
        // A zstd stream ends with a whole frame; an empty one has none.
        if (zstd && (!m_zstdStarted || m_zstdPending != 0))
            return Refused(ImportProblem::PackageDamaged);
        if (!m_out.flush())
            return Refused(ImportProblem::PackageNoTempFile);
        return ReadOutcome {};
    }

private:
    ReadOutcome TooLarge() const { return Refused(ImportProblem::PackageTooLarge, MegabytesOf(m_limit)); }

    ImportProblem Write(QByteArrayView bytes)
    {
        // Counted before writing, so the piece that would cross the limit never reaches the file.
        m_written += bytes.size();
        if (m_written > m_limit)
            return ImportProblem::PackageTooLarge;
        return m_out.write(bytes.data(), bytes.size()) == bytes.size() ? ImportProblem::None
                                                                       : ImportProblem::PackageNoTempFile;
    }

    ImportProblem Decode(QByteArrayView bytes)
    {
        if (!m_zstdStarted) {
            m_zstdStarted = true;
            // The size the first frame claims, refused before anything is written. A frame the call
            // cannot judge is left to the decoder.
            const unsigned long long claimed
                = ZSTD_getFrameContentSize(bytes.data(), static_cast<size_t>(bytes.size()));
            if (claimed != ZSTD_CONTENTSIZE_UNKNOWN && claimed != ZSTD_CONTENTSIZE_ERROR
                && claimed > static_cast<unsigned long long>(m_limit))
                return ImportProblem::PackageTooLarge;
        }
        ZSTD_inBuffer in { bytes.data(), static_cast<size_t>(bytes.size()), 0 };
        for (;;) {
            // A piece of input may unpack to a great deal.
            if (StopRaised(m_stop))
                return ImportProblem::ReadingStopped;
            ZSTD_outBuffer out { m_zstdOut.data(), m_zstdOut.size(), 0 };
            m_zstdPending = ZSTD_decompressStream(m_zstd.get(), &out, &in);
            if (ZSTD_isError(m_zstdPending))
                return ZstdProblem(m_zstdPending);
            const ImportProblem problem = Write(QByteArrayView(m_zstdOut.data(), static_cast<qsizetype>(out.pos)));
            if (problem != ImportProblem::None)
                return problem;
            // All input taken, and nothing held back: a frame ended and was flushed, or the decoder
            // had room left for more.
            if (in.pos == in.size && (m_zstdPending == 0 || out.pos < out.size))
                return ImportProblem::None;
        }
    }

    QFile& m_out;
    const qint64 m_limit;
    const qint64 m_claimed;
    const std::atomic<bool>* m_stop;
    qint64 m_written = 0;
    std::unique_ptr<ZSTD_DCtx, ZstdFree> m_zstd;
    std::vector<char> m_zstdOut;
    // Tells an empty entry from a finished frame, as m_zstdPending is 0 in both cases.
    bool m_zstdStarted = false;
    // The decoder's last result: 0 when a frame is complete and flushed, otherwise more is
    // expected, so a stream that breaks off leaves it above 0.
    size_t m_zstdPending = 0;
};

} // namespace

extern "C" Q_DECL_EXPORT ReadOutcome LexibellUnpackCollection(
    QIODevice& package, const QString& path, const std::atomic<bool>* stop, const ApkgLimits& limits)
{
    if (package.isSequential() || !package.isReadable())
        return Refused(ImportProblem::PackageNotZip);
    DeviceSource device(package, stop);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(&DeviceSource::Callback, &device, &error);
    if (!source) {
        zip_error_fini(&error);
        return Refused(ImportProblem::PackageNotZip);
    }
    std::unique_ptr<zip_t, ZipDiscard> zip(zip_open_from_source(source, ZIP_RDONLY, &error));
    const int openError = zip_error_code_zip(&error);
    zip_error_fini(&error);
    if (!zip) {
        zip_source_free(source);
        if (StopRaised(stop))
            return Refused(ImportProblem::ReadingStopped);
        if (openError == ZIP_ER_INCONS) {
            if (const std::optional<QByteArray> name = NameNotUtf8(package, stop))
                return Refused(ImportProblem::PackageNameNotUtf8, QuotedName(QString::fromUtf8(*name)));
        }
        return Refused(ImportProblem::PackageNotZip);
    }

    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    constexpr zip_uint64_t kNone = ~zip_uint64_t(0);
    zip_uint64_t found[std::size(kCollections)];
    std::fill(std::begin(found), std::end(found), kNone);
    for (zip_int64_t i = 0; i < count; ++i) {
        if (StopRaised(stop))
            return Refused(ImportProblem::ReadingStopped);
        const auto index = static_cast<zip_uint64_t>(i);
        const char* raw = zip_get_name(zip.get(), index, ZIP_FL_ENC_RAW);
        if (!raw)
            return Refused(ImportProblem::PackageNotZip);
        const QString name = QString::fromUtf8(raw);
        if (IsUnsafeEntryName(name))
            return Refused(ImportProblem::PackageUnsafePath, QuotedName(name));
        for (size_t kind = 0; kind < std::size(kCollections); ++kind)
            if (found[kind] == kNone && qstrcmp(raw, kCollections[kind].name) == 0)
                found[kind] = index;
    }
    const auto chosen = std::find_if(std::begin(found), std::end(found), [](zip_uint64_t at) { return at != kNone; });
    if (chosen == std::end(found))
        return Refused(ImportProblem::PackageNoCollection);
    const CollectionEntry& entry = kCollections[chosen - std::begin(found)];

    zip_stat_t stat;
    if (zip_stat_index(zip.get(), *chosen, 0, &stat) != 0)
        return Refused(ImportProblem::PackageDamaged);
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE)
        return Refused(ImportProblem::PackageUnsupported);
    const qint64 packed = (stat.valid & ZIP_STAT_COMP_SIZE)
        ? static_cast<qint64>(std::min<zip_uint64_t>(stat.comp_size, static_cast<zip_uint64_t>(package.size())))
        : package.size();
    const qint64 limit = limits.UnpackLimit(packed);
    // The size the archive claims, refused before anything is written.
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > static_cast<zip_uint64_t>(limit))
        return Refused(ImportProblem::PackageTooLarge, MegabytesOf(limit));

    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return Refused(ImportProblem::PackageNoTempFile);
    const qint64 claimed = (stat.valid & ZIP_STAT_SIZE) ? static_cast<qint64>(stat.size) : -1;
    EntryUnpacker unpacker(out, limit, claimed, stop);
    return unpacker.Unpack(zip.get(), *chosen, entry.zstd);
}
