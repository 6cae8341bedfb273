#include "engine/media_file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "engine/engine_texts.h"
#include "engine/file_names.h"

namespace korvex::engine {
namespace {

constexpr int kBufferSize = 64 * 1024;

struct OpenFile {
  explicit OpenFile(int file) : fd(file) {}
  ~OpenFile() { close(fd); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  const int fd;
};

int ReadPacket(void* opaque, uint8_t* buffer, int size) {
  const int fd = static_cast<OpenFile*>(opaque)->fd;
  for (;;) {
    const ssize_t done = read(fd, buffer, static_cast<size_t>(size));
    if (done > 0) return static_cast<int>(done);
    if (done == 0) return AVERROR_EOF;
    if (errno != EINTR) return AVERROR(errno);
  }
}

int WritePacket(void* opaque, uint8_t* buffer, int size) {
  const int fd = static_cast<OpenFile*>(opaque)->fd;
  int written = 0;
  while (written < size) {
    const ssize_t done = write(fd, buffer + written, static_cast<size_t>(size - written));
    if (done < 0) {
      if (errno == EINTR) continue;
      return AVERROR(errno);
    }
    written += static_cast<int>(done);
  }
  return written;
}

int64_t Seek(void* opaque, int64_t offset, int whence) {
  const int fd = static_cast<OpenFile*>(opaque)->fd;
  if (whence & AVSEEK_SIZE) {
    struct stat info {};
    return fstat(fd, &info) == 0 ? static_cast<int64_t>(info.st_size) : AVERROR(errno);
  }
  const off_t position = lseek(fd, offset, whence & ~AVSEEK_FORCE);
  return position < 0 ? AVERROR(errno) : static_cast<int64_t>(position);
}

int OpenFlags(FileAccess access) {
  switch (access) {
    case FileAccess::kRead:
      // Opening a named pipe for reading waits for a writer; without waiting, the kind of
      // file can be checked first.
      return O_RDONLY | O_NONBLOCK;
    case FileAccess::kWrite:
      return O_WRONLY | O_CREAT | O_TRUNC;
  }
  return O_RDONLY;
}

// 0 when a file of this kind may be opened for the access, else the error code that says why
// not. Reading takes regular files and block devices only: a pipe, socket or character device
// can keep a read waiting for ever, out of reach of a stop request.
int RefusalOfKind(mode_t mode, FileAccess access) {
  if (S_ISDIR(mode)) return AVERROR(EISDIR);
  if (access != FileAccess::kRead || S_ISREG(mode) || S_ISBLK(mode)) return 0;
  if (S_ISFIFO(mode)) return kErrorFifoInput;
  if (S_ISSOCK(mode)) return kErrorSocketInput;
  return kErrorDeviceInput;
}

// Names our file access opens: everything but the protocols the libraries open themselves.
bool IsLocal(std::string_view library_name) {
  return library_name.rfind("unicode:", 0) == 0 || !HasLibraryProtocol(library_name);
}

FileIdentity IdentityOf(const struct stat& info) { return {info.st_dev, info.st_ino}; }

}  // namespace

void FileIoDeleter::operator()(AVIOContext* io) const {
  if (!io) return;
  std::unique_ptr<OpenFile> file(static_cast<OpenFile*>(io->opaque));
  if (io->write_flag) avio_flush(io);
  av_freep(&io->buffer);
  avio_context_free(&io);
}

int OpenFileIo(std::string_view name, FileAccess access, FileIoPtr& io) {
  const std::string path = FileNameFromLibrary(name);
  const int fd = open(path.c_str(), OpenFlags(access) | O_CLOEXEC, 0666);
  if (fd < 0) {
    // A socket cannot be opened at all; saying what it is tells more than the open's error.
    const int error = errno;
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
      if (const int refusal = RefusalOfKind(info.st_mode, access); refusal != 0) return refusal;
    }
    return AVERROR(error);
  }
  auto file = std::make_unique<OpenFile>(fd);
  struct stat info {};
  if (fstat(fd, &info) != 0) return AVERROR(errno);
  if (const int refusal = RefusalOfKind(info.st_mode, access); refusal != 0) return refusal;
  // Reads of what is left, regular files and disks, wait for the data as usual.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) return AVERROR(errno);
  auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferSize));
  if (!buffer) return AVERROR(ENOMEM);
  const bool writes = access == FileAccess::kWrite;
  AVIOContext* context =
      avio_alloc_context(buffer, kBufferSize, writes ? 1 : 0, file.get(),
                         writes ? nullptr : ReadPacket, writes ? WritePacket : nullptr, Seek);
  if (!context) {
    av_free(buffer);
    return AVERROR(ENOMEM);
  }
  file.release();
  io.reset(context);
  return 0;
}

void InputContextDeleter::operator()(AVFormatContext* context) const {
  if (!context) return;
  AVIOContext* own_io = (context->flags & AVFMT_FLAG_CUSTOM_IO) ? context->pb : nullptr;
  avformat_close_input(&context);
  FileIoDeleter{}(own_io);
}

int OpenInputContext(std::string_view file_name, const AVInputFormat* format,
                     AVDictionary** options, InputContextPtr& input,
                     const AVIOInterruptCB* interrupt) {
  const std::string library_name = FileNameToLibrary(file_name);
  AVFormatContext* context = avformat_alloc_context();
  if (!context) return AVERROR(ENOMEM);
  if (interrupt) context->interrupt_callback = *interrupt;
  FileIoPtr io;
  if (IsLocal(library_name)) {
    const int error = OpenFileIo(library_name, FileAccess::kRead, io);
    if (error < 0) {
      avformat_free_context(context);
      return error;
    }
    context->pb = io.get();
    context->flags |= AVFMT_FLAG_CUSTOM_IO;
  }
  // On failure the library frees the context, but never an I/O context of ours.
  const int error = avformat_open_input(&context, library_name.c_str(), format, options);
  if (error < 0) return error;
  io.release();
  input.reset(context);
  return 0;
}

std::optional<FileIdentity> IdentityOfFile(std::string_view name) {
  const std::string library_name = FileNameToLibrary(name);
  if (!IsLocal(library_name)) return std::nullopt;
  struct stat info {};
  if (stat(FileNameFromLibrary(library_name).c_str(), &info) != 0) return std::nullopt;
  return IdentityOf(info);
}

std::optional<FileIdentity> IdentityOfInput(const AVFormatContext& input) {
  const AVIOContext* io = input.pb;
  if (!(input.flags & AVFMT_FLAG_CUSTOM_IO) || !io || io->read_packet != ReadPacket)
    return std::nullopt;
  struct stat info {};
  if (fstat(static_cast<const OpenFile*>(io->opaque)->fd, &info) != 0) return std::nullopt;
  return IdentityOf(info);
}

}  // namespace korvex::engine
