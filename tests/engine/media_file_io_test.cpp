/*
 * Checks how file names are converted before the media library sees them, and the file access that
 * opens such names for reading or writing. FileNameToLibrary adds the "unicode:utf8:" prefix only
 * to local names with characters outside ASCII, and FileNameFromLibrary removes it again. The I/O
 * tests write through avio, read back after seeking, and check the error code for each refused
 * input: missing names, folders, pipes, sockets and character devices. Each fixture test works
 * inside a fresh Root() folder from TempEnvironment.
 */
#include "engine/media_file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/engine_texts.h"
#include "engine/file_names.h"
#include "support/special_files.h"
#include "support/temp_environment.h"

namespace korvex::engine {
namespace {

TEST(FileNames, OnlyNonAsciiLocalNamesBecomeUnicodeUrls) {
  const std::pair<const char*, const char*> cases[] = {
      {"/media/clip one.avi", "/media/clip one.avi"},
      {"/media/Füße.avi", "unicode:utf8:/media/Füße.avi"},
      {"http://host/Füße.avi", "http://host/Füße.avi"},
      {"UDP://host:1234", "UDP://host:1234"},
      {"unicode:utf8:/a/ü.avi", "unicode:utf8:/a/ü.avi"},
      {"ftp:Füße.avi", "unicode:utf8:ftp:Füße.avi"},
      {"", ""},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(FileNameToLibrary(name), expected) << name;
    // The round trip returns the name without its prefix. An input that already had the prefix
    // loses its 13-character "unicode:utf8:" head, and every other input comes back unchanged.
    EXPECT_EQ(FileNameFromLibrary(FileNameToLibrary(name)),
              std::string(name).rfind("unicode:utf8:", 0) == 0 ? std::string(name).substr(13)
                                                               : std::string(name));
  }
  // The bare prefix with nothing after it is not stripped down to an empty name.
  EXPECT_EQ(FileNameFromLibrary("unicode:utf8:"), "unicode:utf8:");
  // A protocol counts only if the text before the ':' is a known one; "clip" is not, and an empty
  // name before the ':' never is.
  EXPECT_TRUE(HasLibraryProtocol("pipe:0"));
  EXPECT_FALSE(HasLibraryProtocol("clip:1.avi"));
  EXPECT_FALSE(HasLibraryProtocol(":x"));
}

class MediaFileIoTest : public korvex::testing::TempEnvironment {};

// Names the library's own file protocol would misread (a ':' looks like a protocol) or that a
// shell would split all open through our file access.
TEST_F(MediaFileIoTest, AnyLocalNameOpensForReadingAndWriting) {
  for (const char* name :
       {"a b.avi", "it's \"quoted\".avi", "Füße ñ.avi", "-leading.avi", "clip:1.avi"}) {
    const std::string path = Root() + "/" + name;
    FileIoPtr writer;
    ASSERT_EQ(OpenFileIo(FileNameToLibrary(path), FileAccess::kWrite, writer), 0) << name;
    // Ten bytes are written, and resetting the pointer closes the file so that they are flushed
    // before ReadFile looks.
    avio_write(writer.get(), reinterpret_cast<const unsigned char*>("0123456789"), 10);
    writer.reset();
    EXPECT_EQ(ReadFile(path), "0123456789") << name;

    FileIoPtr reader;
    ASSERT_EQ(OpenFileIo(FileNameToLibrary(path), FileAccess::kRead, reader), 0) << name;
    EXPECT_EQ(avio_size(reader.get()), 10);
    // Seeking to byte 4 of 10 leaves 6 bytes, so the 16-byte read returns 6 and the next read
    // reports end of file.
    EXPECT_EQ(avio_seek(reader.get(), 4, SEEK_SET), 4);
    unsigned char bytes[16] = {};
    EXPECT_EQ(avio_read(reader.get(), bytes, sizeof bytes), 6);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 6), "456789");
    EXPECT_EQ(avio_read(reader.get(), bytes, sizeof bytes), AVERROR_EOF);
  }
}

TEST_F(MediaFileIoTest, MissingFilesAndFoldersAreRefused) {
  FileIoPtr io;
  const int missing = OpenFileIo(Root() + "/missing.avi", FileAccess::kRead, io);
  // -2 is AVERROR(ENOENT); ErrorText turns it into the name followed by the system's text for that
  // error.
  EXPECT_EQ(missing, -2);
  EXPECT_EQ(ErrorText("missing.avi", missing), "missing.avi: No such file or directory");
  // A folder is refused with EISDIR, and the pointer is left empty.
  EXPECT_EQ(OpenFileIo(Root(), FileAccess::kRead, io), AVERROR(EISDIR));
  EXPECT_FALSE(io);

  InputContextPtr input;
  // OpenInputContext gives the same code for a missing name outside ASCII.
  EXPECT_EQ(OpenInputContext(Root() + "/Füße.avi", nullptr, nullptr, input), -2);
  EXPECT_FALSE(input);
}

// A read from a pipe, a socket or a character device can wait for ever, out of reach of a stop
// request: such inputs are refused at once, each with its kind named.
TEST_F(MediaFileIoTest, ReadingTakesOnlyRegularFilesAndBlockDevices) {
  const std::string pipe = Root() + "/pipe.avi";
  korvex::testing::MakeNamedPipe(pipe);
  // The pipe has a writer, so even an open that waited for one would return.
  const int writer = open(pipe.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const std::string socket = Root() + "/socket.avi";
  const korvex::testing::BoundSocket bound(socket);
  const std::pair<std::string, int> cases[] = {
      {pipe, kErrorFifoInput},
      {socket, kErrorSocketInput},
      {"/dev/zero", kErrorDeviceInput},
      {Root(), AVERROR(EISDIR)},
  };
  for (const auto& [path, code] : cases) {
    FileIoPtr io;
    // Each refusal leaves the pointer empty, whichever of the two entry points is used.
    EXPECT_EQ(OpenFileIo(path, FileAccess::kRead, io), code) << path;
    EXPECT_FALSE(io);
    InputContextPtr input;
    EXPECT_EQ(OpenInputContext(path, nullptr, nullptr, input), code) << path;
    EXPECT_FALSE(input);
  }
  close(writer);

  // Outputs may still be devices.
  FileIoPtr output;
  EXPECT_EQ(OpenFileIo("/dev/null", FileAccess::kWrite, output), 0);
}

TEST_F(MediaFileIoTest, WritingTruncatesAndSeeksBack) {
  const std::string path = Root() + "/out.bin";
  WriteFile(path, "old contents that are longer");
  FileIoPtr io;
  // Opening for writing truncates the longer old contents. The seek back to 0 then lets the
  // one-byte write replace the first letter, giving "New file".
  ASSERT_EQ(OpenFileIo(path, FileAccess::kWrite, io), 0);
  avio_write(io.get(), reinterpret_cast<const unsigned char*>("new file"), 8);
  EXPECT_EQ(avio_seek(io.get(), 0, SEEK_SET), 0);
  avio_write(io.get(), reinterpret_cast<const unsigned char*>("N"), 1);
  io.reset();
  EXPECT_EQ(ReadFile(path), "New file");
}

}  // namespace
}  // namespace korvex::engine
