// Companions are started from the folder of the running program and never
// through a shell: a program of the same name on PATH or in the current
// folder is never run, and whatever a command line holds after the program
// name reaches the child as one argument. (That the shared console state is
// private to the run is tested with the console itself, in tests/platform.)
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/robustness/robust_support.h"

using namespace robust;
namespace fs = std::filesystem;

namespace {

void linkInto(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::create_hard_link(from, to, ec);
  if (ec) fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

void script(const GameFolder& d, const std::string& name, const std::string& body) {
  d.writeScript(name, body);
}

}  // namespace

TEST(ChildPrograms, CompanionIsFoundOnlyBesideTheRunningProgram) {
  // The game lives in bin/, is started in the folder above with its data,
  // and kxdetail exists everywhere except beside it.
  std::vector<std::string> data;
  for (const std::string& f : gameFiles())
    if (f.rfind("kx", 0) != 0) data.push_back(f);
  GameFolder d("lookup", data);
  fs::create_directory(d.path("bin"));
  fs::create_directory(d.path("path"));
  for (const char* p : {"kxbowls", "kxhelp", "kxloader", "kxmenu"})
    linkInto(std::string(KX_DIST) + "/" + p, d.path(std::string("bin/") + p));
  for (const std::string& where : {std::string("path"), std::string(".")}) {
    for (const char* name : {"kxdetail", "kxdetail.exe", "KXDETAIL.EXE"})
      script(d, where + "/" + name, "touch '" + d.path("ran-from-" + (where == "." ? std::string("cwd") : where)) + "'\n");
  }
  Launch run;
  run.exe = d.path("bin/kxbowls");
  run.keys = "wait 5\nkey space\nwait 20\n";
  run.env = {{"PATH", d.path("path") + ":/usr/bin:/bin"}};
  Outcome o = runProgram(d, "kxbowls", run);
  EXPECT_FALSE(o.timedOut);
  EXPECT_NE(o.exitStatus, 0) << describe(o);
  EXPECT_NE(o.stderrText.find("Error 53 at pgm-ctr:kxdetail.exe"), std::string::npos) << describe(o);
  EXPECT_FALSE(d.exists("ran-from-path"));
  EXPECT_FALSE(d.exists("ran-from-cwd"));

  // With one beside the game, that one runs, and still none of the others.
  script(d, "bin/kxdetail", "touch '" + d.path("ran-from-bin") + "'\n");
  o = runProgram(d, "kxbowls", run);
  EXPECT_FALSE(o.timedOut);
  EXPECT_TRUE(d.exists("ran-from-bin")) << describe(o);
  EXPECT_FALSE(d.exists("ran-from-path"));
  EXPECT_FALSE(d.exists("ran-from-cwd"));
}

TEST(ChildPrograms, CommandTailReachesTheChildAsOneArgumentWithoutAShell) {
  GameFolder d("shell", {});
  linkInto(KX_SPAWN_PROBE, d.path("kx_spawn_probe"));
  script(d, "kxloader", "printf '%s\\n' \"$#\" > args.txt\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\" >> args.txt; done\n");
  const std::string x = d.path("pwned");
  const std::vector<std::string> tails = {
      "@ 1; touch " + x,
      "@ 1 && touch " + x,
      "@ 1 | touch " + x,
      "@ 1 > " + x,
      "$(touch " + x + ")",
      "`touch " + x + "`",
      "'@ 1' \"2\" \\; * ?",
      "@ 1\ntouch " + x,
  };
  for (const std::string& tail : tails) {
    SCOPED_TRACE(tail);
    d.remove("args.txt");
    Launch run;
    run.args = {"kxloader.exe " + tail};
    Outcome o = runProgram(d, "kx_spawn_probe", run);
    EXPECT_EQ(o.exitStatus, 0) << describe(o);
    EXPECT_NE(o.stderrText.find("child status 0"), std::string::npos) << describe(o);
    EXPECT_EQ(d.read("args.txt"), "1\n[" + tail + "]\n");
    EXPECT_FALSE(d.exists("pwned"));
  }

  // A program part that a shell would take apart, or a path, is no
  // companion: nothing is run.
  for (const std::string& line : {"kxloader;touch " + x + " @ 1", "/usr/bin/touch " + x, "../" + fs::path(d.dir()).filename().string() + "/kxloader @ 1"}) {
    SCOPED_TRACE(line);
    d.remove("args.txt");
    Launch run;
    run.args = {line};
    Outcome o = runProgram(d, "kx_spawn_probe", run);
    EXPECT_NE(o.exitStatus, 0) << describe(o);
    EXPECT_NE(o.stderrText.find("Error 53 at pgm-ctr:"), std::string::npos) << describe(o);
    EXPECT_FALSE(d.exists("args.txt"));
    EXPECT_FALSE(d.exists("pwned"));
  }
}
