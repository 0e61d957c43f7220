/*
 * Reads sound files into memory and writes signals to them through libsndfile, converting between
 * interleaved file frames and one array per channel. forEachBlock is the loop that draws samples
 * from a signal; both measuring a peak and writing a file run on it. A file is written under a
 * temporary name and takes its final one only after the library has closed it without error.
 * Failures are thrown as runtime errors with a readable message, and the poll callback, called
 * before each block, can end the work by throwing.
 */
#include "files.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sndfile.h>
#include <stdexcept>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sorvane::dsp {

namespace {

// Closes the handle on every way out, including exceptions. Code that closes it by hand must set f
// to null, or it would be closed twice.
struct File {
    SNDFILE* f = nullptr;
    ~File() {
        if (f)
            sf_close(f);
    }
};

// Only the part after the last dot counts, in either case: take.1.WAV is a WAV file. writeFile
// asks this first, so a bad name fails before any sample is computed.
int containerOf(const std::string& path) {
    auto dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    if (strcasecmp(ext.c_str(), "wav") == 0)
        return SF_FORMAT_WAV;
    if (strcasecmp(ext.c_str(), "aif") == 0 || strcasecmp(ext.c_str(), "aiff") == 0)
        return SF_FORMAT_AIFF;
    if (strcasecmp(ext.c_str(), "flac") == 0)
        return SF_FORMAT_FLAC;
    throw std::runtime_error("the name must end in .wav, .aif, .aiff or .flac");
}

// Why sf_open failed: the system's words when the system refused.
std::string openError() {
    // Copied first, because the library calls below may change errno. Callers set it to 0 before
    // opening so that an old value is not reported.
    int e = errno;
    return sf_error(nullptr) == SF_ERR_SYSTEM && e != 0 ? std::strerror(e) : sf_strerror(nullptr);
}

std::runtime_error systemError(int e) {
    return std::runtime_error(std::strerror(e));
}

// Why a write failed: the system's words when the system refused.
std::runtime_error writeError(SNDFILE* f) {
    int e = errno;
    return sf_error(f) == SF_ERR_SYSTEM && e != 0 ? systemError(e)
                                                  : std::runtime_error(sf_strerror(f));
}

// A file written beside its target under a temporary name, and put in the
// target's place only once it is complete and on the disk, so that a failed
// write (a full disk, Break and Top) leaves the old file as it was.
class Replacement {
public:
    explicit Replacement(const std::string& path) : target_(path) {
        // A link is followed, so it is the file it names that is replaced.
        std::error_code ec;
        if (std::filesystem::is_symlink(path, ec))
            target_ = std::filesystem::canonical(path, ec).string();
        // A link that cannot be resolved falls back to the path as given.
        if (ec)
            target_ = path;
        auto slash = target_.rfind('/');
        std::string folder = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
        std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
        // The temporary file lies in the target's folder because rename cannot move a file across
        // file systems. For /a/b.wav the pattern is /a/.b.wav.XXXXXX.
        temporary_ = folder + "." + name + ".XXXXXX";
        // mkstemp fills in the X's in place, so temporary_ then holds the real name.
        fd_ = ::mkstemp(temporary_.data());
        if (fd_ < 0)
            throw systemError(errno);
        // The mode the target has, or that a new file would get.
        struct stat st {};
        // mkstemp makes the file readable by its owner alone, so the mode has to be set
        // explicitly.
        mode_t mode;
        if (::stat(target_.c_str(), &st) == 0) {
            mode = st.st_mode & 07777;
        } else {
            // The mask can be read only by setting it, so it is put back at once. A mask of 022
            // gives a new file mode 0644.
            mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        ::fchmod(fd_, mode);
    }
    // Before a commit, this removes the unfinished file; after one, both members are cleared and
    // nothing is left to do.
    ~Replacement() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!temporary_.empty())
            ::unlink(temporary_.c_str());
    }
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;
    int fd() const { return fd_; }
    // Once the library has closed the file without error.
    void commit() {
        // The order matters: data reaches the disk before the rename makes it visible. The first
        // error is kept, and the rename is skipped if there was one.
        int e = 0;
        if (::fsync(fd_) != 0)
            e = errno;
        if (::close(fd_) != 0 && e == 0)
            e = errno;
        // Cleared even when close failed, so the destructor does not close the descriptor again.
        fd_ = -1;
        if (e == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0)
            e = errno;
        // temporary_ is still set here, so the destructor deletes the file and the target stays
        // untouched.
        if (e != 0)
            throw systemError(e);
        temporary_.clear();
    }

private:
    std::string target_, temporary_;
    int fd_ = -1;
};

} // namespace

SignalPtr readFile(const std::string& path, double t0, const std::function<void(size_t)>& reserve,
                   const std::function<void()>& poll) {
    SF_INFO info{};
    File file;
    errno = 0;
    file.f = sf_open(path.c_str(), SFM_READ, &info);
    if (!file.f)
        throw std::runtime_error(openError());
    if (info.channels < 1 || info.channels > maxChannels)
        throw std::runtime_error("only mono and stereo files can be read, this one has " +
                                 std::to_string(info.channels) + " channels");
    // Called once, before the sample arrays are allocated, so the caller can refuse by throwing.
    // 1000 stereo frames ask for 8000 bytes.
    reserve(static_cast<size_t>(info.frames * info.channels) * sizeof(float));
    std::vector<std::vector<float>> data(static_cast<size_t>(info.channels),
                                         std::vector<float>(static_cast<size_t>(info.frames)));
    std::vector<float> buf(static_cast<size_t>(blockFrames * info.channels));
    sf_count_t at = 0;
    while (at < info.frames) {
        poll();
        sf_count_t got = sf_readf_float(file.f, buf.data(), blockFrames);
        if (got <= 0)
            break;
        // File frames are interleaved: in stereo, the second channel of frame 3 is at index 7.
        for (sf_count_t i = 0; i < got; ++i)
            for (int c = 0; c < info.channels; ++c)
                data[static_cast<size_t>(c)][static_cast<size_t>(at + i)] =
                    buf[static_cast<size_t>(i * info.channels + c)];
        at += got;
    }
    // A file that ends before the length its header states keeps only the frames that were read.
    for (auto& d : data)
        d.resize(static_cast<size_t>(at));
    return samples(t0, info.samplerate, std::move(data));
}

// Blocks arrive in order and the last may be shorter. The same Block is reused, so each must copy
// what it wants to keep. An empty signal causes no calls.
void forEachBlock(const SignalPtr& s, const std::function<void(Block&, int64_t)>& each,
                  const std::function<void()>& poll) {
    auto r = s->open();
    Block b;
    for (int64_t at = 0; at < s->span.frames;) {
        poll();
        int64_t n = std::min(blockFrames, s->span.frames - at);
        r->read(b.out(), n);
        each(b, n);
        at += n;
    }
}

// Largest absolute sample over all channels, or 0 for an empty signal.
double peakOf(const SignalPtr& s, const std::function<void()>& poll) {
    float peak = 0;
    forEachBlock(
        s,
        [&](Block& b, int64_t n) {
            for (int c = 0; c < s->span.channels; ++c)
                for (int64_t i = 0; i < n; ++i)
                    peak = std::max(peak, std::abs(b.data[c][i]));
        },
        poll);
    return peak;
}

WriteResult writeFile(const SignalPtr& s, const std::string& path, Encoding e, bool normalize,
                      const std::function<void()>& poll) {
    int container = containerOf(path);
    if (container == SF_FORMAT_FLAC && e == Encoding::Float)
        throw std::runtime_error("FLAC holds 16 or 24 bits, not floating point");
    WriteResult result;
    double k = 1;
    if (normalize) {
        // Normalizing reads the whole signal twice: once here for its peak and again while
        // writing.
        result.peak = peakOf(s, poll);
        // A peak of 0.25 gives a factor of 4. Silence keeps 1, which avoids dividing by zero.
        k = result.peak > 0 ? 1 / result.peak : 1;
    }
    SF_INFO info{};
    info.samplerate = static_cast<int>(std::lround(s->span.rate));
    info.channels = s->span.channels;
    info.format = container | (e == Encoding::Pcm16   ? SF_FORMAT_PCM_16
                               : e == Encoding::Pcm24 ? SF_FORMAT_PCM_24
                                                      : SF_FORMAT_FLOAT);
    // Checked before the temporary file is made, so an unsupported combination touches nothing on
    // disk.
    if (!sf_format_check(&info))
        throw std::runtime_error(sf_strerror(nullptr));
    // Must be declared before file: destruction runs in reverse, so on an error the library closes
    // while the descriptor is still open, and only then is the temporary file removed.
    Replacement out(path);
    File file;
    errno = 0;
    // SF_FALSE leaves the descriptor open after sf_close, because commit still has to sync and
    // close it.
    file.f = sf_open_fd(out.fd(), SFM_WRITE, &info, SF_FALSE);
    if (!file.f)
        throw std::runtime_error(openError());
    // Integers are written as x * 2^(bits-1), rounded and clipped, so a file
    // read back as floats (divided by the same power) gives the very samples.
    const int channels = s->span.channels;
    std::vector<float> fbuf(static_cast<size_t>(blockFrames * channels));
    std::vector<int> ibuf(static_cast<size_t>(blockFrames * channels));
    float peak = 0;
    forEachBlock(
        s,
        [&](Block& b, int64_t n) {
            for (int64_t i = 0; i < n; ++i)
                for (int c = 0; c < channels; ++c) {
                    float x = b.data[c][i];
                    // Measured before scaling by k, so the result reports the sound's own peak.
                    peak = std::max(peak, std::abs(x));
                    auto at = static_cast<size_t>(i * channels + c);
                    if (e == Encoding::Float) {
                        fbuf[at] = static_cast<float>(x * k);
                    } else {
                        double y = std::clamp(x * k, -1.0, 1.0);
                        double full = e == Encoding::Pcm16 ? 32768.0 : 8388608.0;
                        double scaledY = y * full; // rounded half away from zero
                        auto v = static_cast<int64_t>(scaledY + (scaledY >= 0 ? 0.5 : -0.5));
                        // Full scale is not symmetric: -1 becomes -32768 in 16 bits, but +1 would
                        // be 32768 and is held at 32767.
                        v = std::clamp<int64_t>(v, static_cast<int64_t>(-full),
                                                static_cast<int64_t>(full) - 1);
                        // The library takes integers in the full 32-bit range, so the value is
                        // moved to the top bits: 0.5 in 16 bits is 16384, shifted to 1073741824.
                        ibuf[at] = static_cast<int>(v << (e == Encoding::Pcm16 ? 16 : 8));
                    }
                }
            sf_count_t wrote = e == Encoding::Float ? sf_writef_float(file.f, fbuf.data(), n)
                                                    : sf_writef_int(file.f, ibuf.data(), n);
            if (wrote != n)
                throw writeError(file.f);
        },
        poll);
    errno = 0;
    // Closed by hand because completing the file can still fail, and the destructor of File would
    // lose that result.
    int closed = sf_close(file.f);
    file.f = nullptr;
    if (closed != 0)
        throw errno != 0 ? systemError(errno)
                         : std::runtime_error("the file could not be completed");
    out.commit();
    result.peak = peak;
    // A peak of exactly 1 does not count as clipped, and float files hold larger values as they
    // are.
    result.clipped = !normalize && peak > 1 && e != Encoding::Float;
    return result;
}

} // namespace sorvane::dsp
