#include "platform/regular_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/open_file_limit.h"
#include "support/child_process.h"
#include "support/special_files.h"
#include "support/temp_environment.h"

namespace korvex::platform {
namespace {

class RegularFileTest : public testing::TempEnvironment {};

// Only a regular file within the limit is read; everything else is refused at once with its
// reason. Each read runs in a child with an alarm, so that a read that would wait for ever
// (a named pipe without a writer) or never end (/dev/zero) fails the test instead of hanging.
TEST_F(RegularFileTest, OnlyRegularFilesWithinTheLimitAreRead) {
  WriteFile(Root() + "/small.ini", "[a]\nb=1\n");
  WriteFile(Root() + "/large.ini", std::string(2048, 'x'));
  testing::MakeNamedPipe(Root() + "/pipe.ini");
  const struct {
    const char* name;
    std::string path;
    int error;
    std::string reason;
  } kCases[] = {
      {"regular", Root() + "/small.ini", 0, ""},
      {"missing", Root() + "/none.ini", ENOENT, "No such file or directory"},
      {"folder", Root(), EISDIR, "Is a directory"},
      {"named pipe", Root() + "/pipe.ini", EINVAL, "it is a named pipe, not a regular file"},
      {"endless device", "/dev/zero", EINVAL, "it is a character device, not a regular file"},
      {"too large", Root() + "/large.ini", EFBIG,
       "it is larger than 1 KiB, more than such a file holds"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const int status = testing::RunInChild([&] {
      ::alarm(10);
      const RegularFileRead read = ReadRegularFile(c.path, 1024);
      const bool as_expected = read.error == c.error && read.reason == c.reason &&
                               (c.error != 0 || read.bytes == "[a]\nb=1\n");
      return as_expected ? 0 : 1;
    });
    EXPECT_TRUE(WIFEXITED(status)) << "the read did not end";
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

// The soft limit on open files is raised to the hard one, in a child whose limits the test sets.
TEST_F(RegularFileTest, OpenFileLimitIsRaisedToTheHardOne) {
  const int status = testing::RunInChild([] {
    rlimit limit{64, 256};
    if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return 2;
    if (RaiseOpenFileLimit() != 256) return 1;
    return ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur == 256 ? 0 : 1;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace korvex::platform
