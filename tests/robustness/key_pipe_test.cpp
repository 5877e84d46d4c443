// Key scripts from pipes: a named FIFO and a shell's <(...) can be read
// only once, and a /dev/fd name means nothing in another process. The game
// reads the script whole and its companions take it from the game, so a
// run through kxdetail, kxhelp and kxloader goes on as from a plain file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "tests/robustness/robust_support.h"

using namespace robust;

namespace {

// Past the start's companions into play, where the help viewer opens and
// closes (one more companion that reads the script), then out.
const char* const kScript =
    "wait 5\nkey space\nwaitfor Press [ F1 ]\nkey f1\nwait 20\nsnap help\nkey esc\n"
    "waitfor Press [ F1 ]\nsnap back\nkey esc\nwait 5\nkey space\n";

TEST(KeyPipe, AScriptFromAPipeReachesEveryCompanion) {
  struct Case {
    const char* tag;
    bool fifo;  // else a shell's process substitution
  } cases[] = {{"fifo", true}, {"procsub", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    GameFolder d(std::string("keypipe") + c.tag, gameFiles());
    Launch run;
    std::thread writer;
    if (c.fifo) {
      ASSERT_EQ(mkfifo(d.path("keys.fifo").c_str(), 0600), 0);
      run.env["KX_KEYS"] = d.path("keys.fifo");
      writer = std::thread([&] {
        int fd = open(d.path("keys.fifo").c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) return;
        const std::string text = kScript;
        for (size_t done = 0; done < text.size();) {
          ssize_t n = write(fd, text.data() + done, text.size() - done);
          if (n <= 0) break;
          done += size_t(n);
        }
        close(fd);
      });
    } else {
      d.write("keys.src", kScript);
      run.exe = "/bin/bash";
      run.args = {"-c", "KX_KEYS=<(cat keys.src) exec ./kxbowls"};
    }
    Outcome o = runProgram(d, "kxbowls", run);
    if (writer.joinable()) writer.join();
    EXPECT_EQ(o.exitStatus, 0) << describe(o);
    EXPECT_FALSE(o.timedOut);
    EXPECT_TRUE(snapshotShows(d, "help", "MOVE AIM GUIDE LEFT")) << describe(o);
    EXPECT_TRUE(snapshotShows(d, "back", "Press [ F1 ]")) << describe(o);
  }
}

}  // namespace
