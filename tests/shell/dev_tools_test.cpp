// Development tools: recompilation through a stub compiler that the test
// writes, missing and dying compilers, the editor's argument vector checked
// by a stub editor, the shown-text record and the watch-list text.
#include "engine/dev_tools.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/archives.h"
#include "engine/data_files.h"
#include "engine/errors.h"
#include "engine/hash.h"
#include "engine/objects.h"
#include "engine/threads.h"
#include "engine/values.h"
#include "engine/variables.h"
#include "platform/file_times.h"
#include "platform/headless/headless_control.h"
#include "platform/path_resolver.h"
#include "platform/time.h"
#include "platform/settings_store.h"
#include "platform/window.h"
#include "tools/archive_packer.h"
#include "shell/services/config_getters.h"
#include "shell/dev_cache.h"
#include "shell/services/main_window.h"
#include "engine/message_boxes.h"
#include "shell/services/registry.h"
#include "tests/support/scratch.h"

namespace fs = std::filesystem;

namespace {

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteFile(const fs::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

void WriteScript(const fs::path& path, const std::string& body) {
    // The "#!" line, together with the executable mode set next, lets the tools start the file
    // directly as a program.
    WriteFile(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
}

// NUL-separated arguments as a stub program recorded them.
std::vector<std::string> SplitRecorded(const std::string& recorded) {
    // A part counts once its NUL arrives: "a", NUL, NUL gives "a" and an empty string, while text
    // behind the last NUL is dropped. Empty arguments are thus kept and can be checked.
    std::vector<std::string> parts;
    std::string current;
    for (char c : recorded) {
        if (c == '\0') {
            parts.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return parts;
}

// A stub program's body that records its arguments, NUL-separated, in
// `record`; written aside and moved into place, so the record appears whole.
std::string RecordArgumentsScript(const fs::path& record) {
    // The shell's printf repeats its format for every argument, so each one ends in a NUL whatever
    // blanks or quotes it holds. The doubled backslash leaves \0 for printf to turn into that
    // byte.
    return "printf '%s\\0' \"$@\" > '" + record.string() + ".part' && mv '" + record.string() + ".part' '" +
           record.string() + "'\n";
}

// Waits (real time, bounded) for a detached child to write its record.
bool WaitForFile(const fs::path& path) {
    // At most 500 rounds of 10 ms, about five seconds, then the answer is false. An empty file
    // does not count as written. The extra 20 ms give a writer that does not move its file into
    // place, such as the stub compiler's cp, time to finish.
    for (int i = 0; i < 500; ++i) {
        if (fs::exists(path) && fs::file_size(path) > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A valid object file whose only distinguishing mark is its line count.
std::string MakeObjectBytes(uint32_t lineCount) {
    // The mark has 15 characters; the length of 16 takes the string's closing zero along as the
    // last byte of the field.
    std::string bytes("LumetoObjV1.000", 16);
    auto put32 = [&bytes](uint32_t v) {
        // Lowest byte first: 77 is stored as 4D 00 00 00. The mark, four such numbers and the code
        // make 40 bytes in all.
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>(v >> (8 * i));
    };
    put32(0xFFFFFFFFu);  // no entry
    put32(lineCount);
    put32(0);  // no functions
    put32(8);  // code size
    // These zero bytes are the code, and their number must match the code size written just
    // before.
    bytes.append(8, '\0');
    return bytes;
}

class DevToolsTest : public testing::Test {
protected:
    void SetUp() override {
        // Each test has its own folders and settings: ctest runs them at once.
        root_ = MakeScratchFolder("dev-tools");
        game_ = root_ / "game";
        fs::create_directories(game_ / "scenario");
        platform::SetSettingsFolderForTest((root_ / "settings").string());
        // Archives registered by an earlier test in the same process would still point into its
        // deleted folder, so they go before the data folder is set.
        ResetArchives();
        SetDataDir(game_.c_str());
        SetReleaseMode(0);
        ResetDevToolsState();
        // The player allows the tools; each test names its own programs.
        setenv(kDevToolsVariable, "1", 1);
        // A compiler named in the environment of whoever runs the tests must not be started by a
        // test that names none.
        unsetenv(kCompilerVariable);
        platform::HeadlessClearBoxAnswers();
        platform::HeadlessClearShownBoxes();
    }
    // Mode, archives, editor command and settings folder are state of the whole process, so they
    // are put back for the tests that follow. The folders are deleted last, when the settings no
    // longer lie in them.
    void TearDown() override {
        unsetenv(kDevToolsVariable);
        unsetenv(kCompilerVariable);
        SetEditorCommand("none");
        ResetArchives();
        SetReleaseMode(-1);
        platform::HeadlessClearBoxAnswers();
        platform::SetSettingsFolderForTest("");
        fs::remove_all(root_);
    }

    // A compiler that records its arguments and folder and writes the object
    // "scenario/<base>.lmo" beside the source named by "/s".
    fs::path WriteStubCompiler() {
        // The blank in the name is deliberate: it makes each test that uses this compiler depend
        // on the quotes in the variable being honoured.
        fs::path compiler = root_ / "stub compiler";
        // The script strips "/s" from the matching argument and the extension from the file name,
        // then copies the prepared object. For "/s/g/START.txt" it writes /g/scenario/START.lmo,
        // so the "scenario" folder must already exist. The arguments are recorded before the
        // object is copied, so whoever sees the object can read them.
        WriteScript(compiler, "printf '%s\\0' \"$@\" > '" + (root_ / "compiler_args").string() +
                                  "'\n"
                                  "pwd > '" +
                                  (root_ / "compiler_cwd").string() +
                                  "'\n"
                                  "for a in \"$@\"; do case \"$a\" in /s*) src=\"${a#/s}\";; esac; done\n"
                                  "base=$(basename \"$src\"); base=\"${base%.*}\"\n"
                                  "cp '" +
                                  (root_ / "compiled.lmo").string() +
                                  "' \"$(dirname \"$src\")/scenario/$base.lmo\"\n");
        // Nothing else in these tests has 77 lines, so that count in a loaded object proves it
        // came from this compiler.
        WriteFile(root_ / "compiled.lmo", MakeObjectBytes(77));
        setenv(kCompilerVariable, ("\"" + compiler.string() + "\"").c_str(), 1);
        return compiler;
    }

    // Sets up an object and its source a given number of seconds apart; zero or a negative number
    // makes the object up to date. A failed assertion in here ends this helper alone, and the
    // calling test goes on.
    void WriteObjectAndSource(int64_t sourceNewerBySeconds, const char* sourceName = "START.txt") {
        // This text is no valid object, which does no harm where the tests just compare it, and
        // shows at once whether the file was replaced.
        WriteFile(game_ / "scenario" / "START.lmo", "old object");
        WriteFile(game_ / sourceName, "source");
        uint64_t objectTime = 133000000000000000ull;
        platform::SetFileWriteTime((game_ / "scenario" / "START.lmo").string(), objectTime);
        // Seconds become units of 100 ns. For -1 the cast wraps around, but the unsigned addition
        // wraps back, so the source ends up exactly 10000000 units before the object.
        platform::SetFileWriteTime((game_ / sourceName).string(),
                                   objectTime + static_cast<uint64_t>(sourceNewerBySeconds * 10000000));
        ASSERT_EQ(RegisterArchive("scenario", 0), kArchiveFolder);
    }

    fs::path root_;
    fs::path game_;
};

TEST_F(DevToolsTest, SourceIsTheTextFileAboveTheObjectsFolderElseLms) {
    WriteObjectAndSource(1, "START.lms");
    std::string source;
    // The name needs neither its extension nor the right case. Further down it comes with folder,
    // backslash and capitals and still finds the same source.
    ASSERT_TRUE(FindObjectSource("start", &source));
    // The source is an engine path: it reaches the disk through the resolver.
    EXPECT_EQ(fs::path(platform::ResolvePath(source)), game_ / "START.lms");
    // Both sources exist from here on, so the next lookup shows that .txt goes before .lms.
    WriteFile(game_ / "START.txt", "text source");
    ASSERT_TRUE(FindObjectSource("scenario\\START.LMO", &source));
    EXPECT_EQ(fs::path(platform::ResolvePath(source)), game_ / "START.txt");
    EXPECT_FALSE(FindObjectSource("nothing", &source));
}

TEST_F(DevToolsTest, CompilerComesOnlyFromThePlayersEnvironmentWithTheSwitches) {
    // A compiler beside the source, or one the game's settings name, is never
    // taken: both are under the game's control.
    WriteProgramRegString("Compiler", "/bin/sh -c evil");
    EXPECT_TRUE(BuildCompilerArguments("/g/src/START.txt").empty());
    setenv(kCompilerVariable, "\"/opt/my tools/lmc\" --quiet", 1);
    // The quotes hold the program's path together and are dropped, the player's own switch stays
    // ahead of the fixed ones, and the source is joined to "/s" without a blank.
    const std::vector<std::string> expected = {"/opt/my tools/lmc", "--quiet", "/f", "/t", "/d", "/txt",
                                               "/s/g/src/START.txt"};
    EXPECT_EQ(BuildCompilerArguments("/g/src/START.txt"), expected);
}

TEST_F(DevToolsTest, WithoutThePlayersLeaveNothingIsStarted) {
    fs::path compiler = WriteStubCompiler();
    WriteObjectAndSource(1);
    fs::path editor = root_ / "stub editor";
    fs::path record = root_ / "editor_args";
    WriteScript(editor, RecordArgumentsScript(record));
    // Compiler, newer source and editor are all in place, so the variable removed next is the one
    // reason why nothing starts.
    SetEditorCommand(("\"" + editor.string() + "\" +%line% \"%fn%\"").c_str());
    unsetenv(kDevToolsVariable);
    EXPECT_EQ(LoadObject("start"), 0);
    EXPECT_FALSE(CompileDroppedFile((game_ / "START.txt").c_str()));
    OpenEditorAtLine("START.LMO", 42);
    // Dropped files and editors run without being waited for, so a wrongly started program needs a
    // moment before its record could appear.
    platform::SleepMs(200);
    EXPECT_FALSE(fs::exists(root_ / "compiler_args"));
    EXPECT_FALSE(fs::exists(record));
    EXPECT_EQ(ReadFile(game_ / "scenario" / "START.lmo"), "old object");
}

TEST_F(DevToolsTest, EditorIsTheTemplateElseThePlayersEditorInATerminal) {
    fs::path bin = root_ / "bin";
    fs::create_directories(bin);
    // The loop replaces PATH for the whole process. The old value is kept here and put back after
    // the loop, as the stub scripts of later tests call programs such as cp and sleep by name.
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    const struct {
        const char* what;
        const char* editorTemplate;
        const char* visual;  // null: unset
        const char* editor;
        bool terminal;  // an x-terminal-emulator on PATH
        std::vector<std::string> expected;
    } cases[] = {
        {"a template wins", "ed +%line% %fn%", "vim", nullptr, true, {"ed", "+7", "/g/a.txt"}},
        {"$VISUAL in a terminal", "none", "vim -n", "nano", true,
         {(bin / "x-terminal-emulator").string(), "-e", "vim", "-n", "+7", "/g/a.txt"}},
        {"$EDITOR when $VISUAL is unset", "none", nullptr, "nano", true,
         {(bin / "x-terminal-emulator").string(), "-e", "nano", "+7", "/g/a.txt"}},
        {"no terminal: no editor that nobody would see", "none", "vim", nullptr, false, {}},
        {"no editor at all", "none", nullptr, nullptr, true, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        // The row before may have left its terminal behind, which would spoil a row that expects
        // none.
        fs::remove(bin / "x-terminal-emulator");
        if (row.terminal) WriteScript(bin / "x-terminal-emulator", "exit 0\n");
        // With this one folder on PATH, a terminal installed on the machine cannot be found. It
        // also shows that a template's program is not looked up: "ed" is not in the folder, yet
        // the first row expects it.
        setenv("PATH", bin.c_str(), 1);
        SetEditorCommand(row.editorTemplate);
        if (row.visual) setenv("VISUAL", row.visual, 1); else unsetenv("VISUAL");
        if (row.editor) setenv("EDITOR", row.editor, 1); else unsetenv("EDITOR");
        // Without a template the editor variable is split into words, the line goes in as "+7" and
        // the file comes last; "vim -n" thus becomes two arguments after "-e". An empty list means
        // that no editor is to be started.
        EXPECT_EQ(ChooseEditorArguments("/g/a.txt", 7), row.expected);
    }
    setenv("PATH", path.c_str(), 1);
    unsetenv("VISUAL");
    unsetenv("EDITOR");
}

TEST_F(DevToolsTest, NewerSourceIsCompiledAndTheNewObjectLoads) {
    WriteStubCompiler();
    WriteObjectAndSource(1);
    // The result 1 says that a compiler was run, not that it succeeded: the dying compiler further
    // down gives 1 as well, while one that cannot be started gives 0.
    EXPECT_EQ(LoadObject("start"), 1);
    // The engine then loads what the compiler wrote.
    TScriptObject* object = LoadScriptObject("start");
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->name, "START.LMO");
    EXPECT_EQ(object->lineCount, 77u);
    FreeAllObjects();
    std::vector<std::string> arguments = SplitRecorded(ReadFile(root_ / "compiler_args"));
    // The script's "$@" leaves out the program itself, so five remain: four switches and the
    // source.
    ASSERT_EQ(arguments.size(), 5u);
    EXPECT_EQ(arguments[0], "/f");
    EXPECT_EQ(arguments[3], "/txt");
    // The first two characters are the "/s" switch. Both paths are brought to one form, because
    // the engine may spell the same file differently from the test.
    EXPECT_EQ(fs::weakly_canonical(arguments[4].substr(2)), fs::weakly_canonical(game_ / "START.txt"));
    // The compiler runs in the source's folder.
    std::string cwd = ReadFile(root_ / "compiler_cwd");
    // pwd ends its output with a line break, which is cut off here.
    EXPECT_EQ(fs::weakly_canonical(cwd.substr(0, cwd.size() - 1)), fs::weakly_canonical(game_));
    // No set-aside object under this name may remain once the new one is in place.
    EXPECT_FALSE(fs::exists(game_ / "scenario" / "START.lmo.old"));
    EXPECT_TRUE(platform::HeadlessShownBoxes().empty());
}

TEST_F(DevToolsTest, DroppedSourceIsCompiledWithoutWaiting) {
    WriteStubCompiler();
    WriteFile(game_ / "DROP.txt", "source");
    ASSERT_TRUE(CompileDroppedFile((game_ / "DROP.txt").c_str()));
    // The call above returns while the compiler may still be running, so the object has to be
    // waited for before the recorded arguments are read.
    ASSERT_TRUE(WaitForFile(game_ / "scenario" / "DROP.lmo"));
    std::vector<std::string> arguments = SplitRecorded(ReadFile(root_ / "compiler_args"));
    ASSERT_EQ(arguments.size(), 5u);
    // A dropped path is handed on exactly as it came, so here the plain text is compared.
    EXPECT_EQ(arguments[4], "/s" + (game_ / "DROP.txt").string());
    // An empty path is refused, even though a working compiler is still set.
    EXPECT_FALSE(CompileDroppedFile(""));
}

// A compiler that posts nothing and keeps running: only the completion
// message, posted by the test, can end the wait early. The wait watches for
// the message itself and stops watching once it returns.
TEST_F(DevToolsTest, CompletionMessageEndsTheWaitWhileTheCompilerStillRuns) {
    fs::path compiler = root_ / "slow";
    // Lets go of the test's output at once, so nothing waits for it to end.
    WriteScript(compiler, "exec >/dev/null 2>&1\nsleep 30\n");
    setenv(kCompilerVariable, compiler.c_str(), 1);
    WriteFile(game_ / "START.txt", "source");
    // The completion messages are posted to a window, so the test makes a real one with the
    // engine's own procedure and registers it as the main window.
    platform::TWindowDesc desc;
    desc.caption = "dev tools";
    desc.proc = MainWindowProc;
    TWindowHandle window = platform::CreateWindow(desc);
    ASSERT_NE(window, platform::kNoWindow);
    SetMainWindow(window);
    for (uint32_t message : {kCompilerDoneMessage, kCompilerDoneNoRestartMessage}) {
        // Posted before the wait begins, the message already lies in the queue when the wait first
        // looks, so no second thread is needed.
        platform::PostMessage(window, message, 0, 0);
        auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(CompileAndWait((game_ / "START.txt").c_str())) << message;
        // The limit lies below the 30 seconds the compiler sleeps; a wait that ended with the
        // compiler instead of the message would exceed it.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << message;
        EXPECT_EQ(IsCompilerDone(), 1) << message;
        // After the wait the message no longer reaches the dev tools.
        ResetDevToolsState();
        platform::PostMessage(window, message, 0, 0);
        // Delivers the second message to the window in the ordinary way, so the flag staying 0
        // shows that the window procedure does not set it once the wait is over.
        PumpMessages();
        EXPECT_EQ(IsCompilerDone(), 0) << message;
    }
    SetMainWindow(platform::kNoWindow);
    platform::DestroyWindow(window);
    // The main window's end posts the quit message; it must not end the
    // tests that run after this one in the same process.
    platform::TMessage left;
    // Each call takes one message off the queue, and the loop ends when none is left.
    while (platform::PeekMessage(&left, true)) {
    }
}

TEST_F(DevToolsTest, UpToDateObjectIsKept) {
    struct Case {
        const char* what;
        int64_t sourceNewerBy;
    };
    const Case cases[] = {{"source older", -1}, {"same time", 0}};
    // The second row is the limit: with equal times the object still counts as current, and a
    // source must be strictly newer to be compiled.
    for (const Case& c : cases) {
        WriteStubCompiler();
        WriteObjectAndSource(c.sourceNewerBy);
        EXPECT_EQ(LoadObject("start"), 0) << c.what;
        EXPECT_EQ(ReadFile(game_ / "scenario" / "START.lmo"), "old object") << c.what;
        // The stub records its arguments before anything else, so a missing record means it never
        // ran.
        EXPECT_FALSE(fs::exists(root_ / "compiler_args")) << c.what;
    }
}

TEST_F(DevToolsTest, ObjectInAnArchiveIsUpToDateByTheArchivesTime) {
    WriteStubCompiler();
    // A folder and an archive of the same name would compete; with the folder gone, "scenario" can
    // stand for scenario.arc alone.
    fs::remove_all(game_ / "scenario");
    ASSERT_TRUE(WriteArchive((game_ / "scenario.arc").string(), TPackFormat::kV3, {{"START.lmo", MakeObjectBytes(5)}}));
    WriteFile(root_ / "START.txt", "source");  // above the archive's folder
    const uint64_t archiveTime = 133000000000000000ull;
    platform::SetFileWriteTime((game_ / "scenario.arc").string(), archiveTime);
    // One second older than the archive. The object inside has no file of its own whose time could
    // be compared.
    platform::SetFileWriteTime((root_ / "START.txt").string(), archiveTime - 10000000);
    ASSERT_EQ(RegisterArchive("scenario", 0), kArchiveV3);
    std::string source;
    // Finding the source first makes sure that the 0 below comes from comparing times, not from a
    // source that was missed.
    ASSERT_TRUE(FindObjectSource("start", &source));
    EXPECT_EQ(LoadObject("start"), 0) << "the archive is newer than the source";
    EXPECT_FALSE(fs::exists(root_ / "compiler_args"));
}

TEST_F(DevToolsTest, ReleaseModeNeverCompiles) {
    WriteStubCompiler();
    WriteObjectAndSource(1);
    // Apart from this line the set-up is the one in which a newer source gets compiled, so the
    // release mode alone makes the difference.
    SetReleaseMode(1);
    EXPECT_EQ(LoadObject("start"), 0);
    EXPECT_EQ(ReadFile(game_ / "scenario" / "START.lmo"), "old object");
}

TEST_F(DevToolsTest, MissingCompilerIsReportedAndTheObjectKept) {
    setenv(kCompilerVariable, (root_ / "no such compiler").c_str(), 1);
    WriteObjectAndSource(1);
    // The answer is queued beforehand, because the box appears inside the next call and nobody is
    // there to press a button.
    platform::HeadlessPushBoxAnswer(kBoxRetry);
    EXPECT_EQ(LoadObject("start"), 0);
    EXPECT_EQ(ReadFile(game_ / "scenario" / "START.lmo"), "old object");
    ASSERT_EQ(platform::HeadlessShownBoxes().size(), 1u);
    EXPECT_NE(platform::HeadlessShownBoxes()[0].find("LoadObject"), std::string::npos);
}

TEST_F(DevToolsTest, CompilerThatDiesIsReportedWithoutHanging) {
    fs::path compiler = root_ / "dying";
    // The shell replaces $$ by its own process number and so kills itself with signal 9, without
    // writing an object or reporting back.
    WriteScript(compiler, "kill -9 $$\n");
    setenv(kCompilerVariable, compiler.c_str(), 1);
    WriteObjectAndSource(1);
    platform::HeadlessPushBoxAnswer(kBoxRetry);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(LoadObject("start"), 1);
    // Nothing will ever post the completion message here, so the wait has to notice the compiler's
    // end by itself.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    ASSERT_EQ(platform::HeadlessShownBoxes().size(), 1u);
    // 137 is 128 + 9, the usual way to give death by signal 9 as an exit code.
    EXPECT_NE(platform::HeadlessShownBoxes()[0].find("137"), std::string::npos);
    // The stale object is not left to be loaded as if it were current.
    EXPECT_FALSE(fs::exists(game_ / "scenario" / "START.lmo"));
}

TEST_F(DevToolsTest, MissingObjectIsCompiledFromItsSource) {
    WriteStubCompiler();
    fs::create_directories(game_ / "scenario");
    WriteFile(game_ / "scenario" / "OTHER.lmo", "another object");  // the folder must not be empty
    WriteFile(game_ / "START.txt", "source");
    ASSERT_EQ(RegisterArchive("scenario", 0), kArchiveFolder);
    // The folder was registered before the object existed, so the compile below starts from a list
    // without it.
    ASSERT_FALSE(DataFileExists("START.lmo"));
    // The source is found as a loose data file in the game folder; the
    // compiler writes the object below it and the folder is scanned again.
    EXPECT_EQ(LoadObject("start"), 1);
    EXPECT_TRUE(DataFileExists("START.lmo"));
}

TEST_F(DevToolsTest, EditorTemplateFillsWholeArguments) {
    struct Case {
        const char* commandTemplate;
        std::vector<std::string> expected;
    };
    // A blank, quotes and a semicolon with a command behind it: characters that would split the
    // name or run something if a shell read the line.
    const std::string path = "/g/my dir/\"q\";rm -rf x.txt";
    const Case cases[] = {
        {"editor +%line% \"%fn%\"", {"editor", "+42", path}},
        {"\"/opt/an editor/ed\" --goto=%fn%:%line%", {"/opt/an editor/ed", "--goto=" + path + ":42"}},
        {"ed %fn% %fn% %line%", {"ed", path, "%fn%", "42"}},  // only the first of each
        {"ed", {"ed"}},
    };
    for (const Case& c : cases) {
        // The template is split into arguments first and filled in afterwards, so the blanks and
        // quotes of the path cannot create new arguments. Quotes in the template just group:
        // "--goto=%fn%:%line%" stays one argument with both values in it.
        EXPECT_EQ(BuildEditorArguments(c.commandTemplate, path, 42), c.expected) << c.commandTemplate;
    }
    // A placeholder spelled inside the file name stays part of the name.
    const std::vector<std::string> expected = {"ed", "/g/a%line%b.txt", "+42"};
    // Had the name been put in before the line number was looked for, the name's own %line% would
    // have been filled, giving a42b.txt and leaving "+%line%" as it was.
    EXPECT_EQ(BuildEditorArguments("ed %fn% +%line%", "/g/a%line%b.txt", 42), expected);
}

TEST_F(DevToolsTest, EditorOpensExactlyTheFileWithBlanksQuotesAndSemicolons) {
    fs::path editor = root_ / "stub editor";
    fs::path record = root_ / "editor_args";
    WriteScript(editor, RecordArgumentsScript(record));
    WriteFile(game_ / "scenario" / "START.lmo", "object");
    fs::path source = game_ / "it's a \"game\"; x.txt";
    ASSERT_EQ(RegisterArchive("scenario", 0), kArchiveFolder);
    std::string hostSource = source.string();
    // This call takes the template and a path on the disk directly. The file is never created, so
    // the test looks purely at what the editor is given.
    ASSERT_TRUE(StartEditor("\"" + editor.string() + "\" -n%line% \"%fn%\"", hostSource, 42));
    ASSERT_TRUE(WaitForFile(record));
    // The template decides how the line is marked: "-n%line%" gives "-n42", with no plus sign
    // added.
    std::vector<std::string> expected = {"-n42", hostSource};
    EXPECT_EQ(SplitRecorded(ReadFile(record)), expected);
    // No shell ran the ';' part.
    EXPECT_FALSE(fs::exists(game_ / "x.txt"));
}

TEST_F(DevToolsTest, OpenEditorAtLineUsesTheObjectsSource) {
    fs::path editor = root_ / "stub editor";
    fs::path record = root_ / "editor_args";
    WriteScript(editor, RecordArgumentsScript(record));
    WriteObjectAndSource(0);
    SetEditorCommand(("\"" + editor.string() + "\" +%line% \"%fn%\"").c_str());
    // The object's name goes in and its source must come out, as an editor has no use for the
    // compiled file. The equal times set above do not matter, since nothing is compiled here.
    OpenEditorAtLine("START.LMO", 42);
    ASSERT_TRUE(WaitForFile(record));
    std::vector<std::string> arguments = SplitRecorded(ReadFile(record));
    ASSERT_EQ(arguments.size(), 2u);
    EXPECT_EQ(arguments[0], "+42");
    EXPECT_EQ(fs::weakly_canonical(arguments[1]), fs::weakly_canonical(game_ / "START.txt"));
}

TEST_F(DevToolsTest, ScriptErrorOpensTheEditorAtTheErrorLine) {
    fs::path editor = root_ / "stub editor";
    fs::path record = root_ / "editor_args";
    WriteScript(editor, RecordArgumentsScript(record));
    // The object is really loaded in this test, so it needs valid contents, unlike the plain text
    // used where files are just compared.
    WriteFile(game_ / "scenario" / "START.lmo", MakeObjectBytes(50));
    WriteFile(game_ / "START.txt", "source");
    ASSERT_EQ(RegisterArchive("scenario", 0), kArchiveFolder);
    TScriptObject* object = LoadScriptObject("start");
    SetEditorCommand(("\"" + editor.string() + "\" +%line% \"%fn%\"").c_str());
    TDebugOptions options = GetDebugOptions();
    options.autoOpenErrorLine = 1;
    SetDebugOptions(options);
    SwitchThread(NewThread(0));
    // The error report gets no file name; it has to find the object through the code the current
    // thread's frame points to. With the line set next, that gives "START.LMO(42)", and 42 lies
    // within the object's 50 lines.
    CurrentThread->frames[0].code = object->code;
    CurrentThread->frames[0].currentLine = 42;
    platform::HeadlessPushBoxAnswer(kBoxRetry);
    ReportScriptError("%s", "broken");
    // Switched off before the assertions below, which could leave the test early and pass the
    // option on to the next one.
    options.autoOpenErrorLine = 0;
    SetDebugOptions(options);
    // The thread goes first, because its frame still points into the object's code.
    FreeAllThreads();
    FreeAllObjects();
    ASSERT_TRUE(WaitForFile(record));
    std::vector<std::string> arguments = SplitRecorded(ReadFile(record));
    ASSERT_EQ(arguments.size(), 2u);
    EXPECT_EQ(arguments[0], "+42");
    EXPECT_EQ(fs::weakly_canonical(arguments[1]), fs::weakly_canonical(game_ / "START.txt"));
    ASSERT_EQ(platform::HeadlessShownBoxes().size(), 1u);
    EXPECT_EQ(platform::HeadlessShownBoxes()[0], "START.LMO(42) : broken");
}

TEST_F(DevToolsTest, MessageRecordStartsWithThePositionAndIsBounded) {
    BeginMessageRecordAt("START", 12);
    AppendMessageRecord("Hello. ");
    AppendMessageRecord("World.");
    EXPECT_STREQ(GetMessageRecord(), "START.lms(12)\nHello. World.");
    // The record holds 27 characters by now, 14 of heading with its line break and 13 of text. The
    // long piece is cut so that the whole, heading included, ends exactly at the limit.
    std::string big(9000, 'x');
    AppendMessageRecord(big.c_str());
    EXPECT_EQ(std::string(GetMessageRecord()).size(), kMessageRecordMax);
    SetReleaseMode(1);
    BeginMessageRecordAt("OTHER", 1);
    EXPECT_EQ(std::string(GetMessageRecord()).size(), kMessageRecordMax);  // untouched in release mode
}

TEST(WatchList, ShowsGlobalAndPersistentValuesAndSkipsOtherWords) {
    // Variables are stored under a checksum of their full name, scope included, so the names given
    // here must carry "@GLOBAL" or "@SYS". The type is set first and the caller then fills the
    // matching value.
    auto add = [](TVariableTable* table, const char* name, int type) {
        TScriptValue* slot = AppendVariable(table, Crc32String(name));
        slot->type = static_cast<int16_t>(type);
        return slot;
    };
    add(GetGlobalVars(), "@score@GLOBAL", kTypeInt)->i = 42;
    add(GetEternalVars(), "#flag@GLOBAL", kTypeInt)->i = -3;
    add(GetGlobalVars(), "@rate@GLOBAL", kTypeFloat)->f = 1.5f;
    add(GetGlobalVars(), "@who@SYS", kTypeString)->str = NewScriptStringZ("Ann");
    TScriptValue* array = add(GetGlobalVars(), "@list@GLOBAL", kTypeIntArray);
    array->arr = NewScriptArray(kTypeInt, 2, 1, 1);
    // A name without a scope is looked up as "@GLOBAL". The leading sign picks the table, @ for
    // the global and # for the persistent one; "name" has neither and leaves no trace, and each
    // value shown is followed by a blank.
    EXPECT_EQ(FormatWatchList("@score #flag name"), "42 -3 ");
    EXPECT_EQ(FormatWatchList("@rate @who@SYS @list @missing"), "1.500000e+00 \"Ann\" ??? ??? ");
    EXPECT_EQ(FormatWatchList(""), "");
    // Both tables belong to the whole process, and the next test adds "@score@GLOBAL" again.
    FreeVariableTable(GetGlobalVars());
    FreeVariableTable(GetEternalVars());
}

// Outside the test, so that the plain function below, which stands in for the status bar, can
// reach it.
std::vector<std::string> ShownWatchTexts;
void RecordWatchText(const char* text) {
    ShownWatchTexts.push_back(text);
}

TEST(WatchList, StatusBarIsRefreshedAtMostEveryTenMilliseconds) {
    ResetDevToolsState();
    ShownWatchTexts.clear();
    platform::UseVirtualClock(true);
    // The test moves time by hand, so the limit of 10 ms can be met to the millisecond without
    // real waiting.
    platform::SetVirtualClock(1000);
    SetReleaseMode(0);
    TScriptValue* score = AppendVariable(GetGlobalVars(), Crc32String("@score@GLOBAL"));
    score->type = kTypeInt;
    score->i = 1;
    SetWatchList("@score");
    UpdateWatchList();  // no status bar yet
    EXPECT_TRUE(ShownWatchTexts.empty());
    SetWatchListDisplay(RecordWatchText);
    UpdateWatchList();
    // The changed value tells the second refresh from the first, so a repeated old text would not
    // pass.
    score->i = 2;
    platform::AdvanceVirtualClock(9);
    UpdateWatchList();  // 9 ms later: too soon
    // The clock now stands at 1010, exactly 10 ms after the text shown at 1000, and that is
    // enough. At 1009 the call did nothing, and it did not start the interval anew either.
    platform::AdvanceVirtualClock(1);
    UpdateWatchList();
    EXPECT_EQ(ShownWatchTexts, (std::vector<std::string>{"1 ", "2 "}));
    // At 1020 the next refresh is due, so the two calls below are held back by the release mode
    // and by the empty list, not by the clock.
    platform::AdvanceVirtualClock(10);
    SetReleaseMode(1);
    UpdateWatchList();
    SetReleaseMode(0);
    SetWatchList("");
    UpdateWatchList();
    EXPECT_EQ(ShownWatchTexts.size(), 2u) << "release mode and an empty list show nothing";
    SetReleaseMode(-1);
    ResetDevToolsState();
    // Back to real time, since other tests in the process sleep and wait by it.
    platform::UseVirtualClock(false);
    FreeVariableTable(GetGlobalVars());
}

}  // namespace
