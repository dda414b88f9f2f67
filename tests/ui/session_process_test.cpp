// The program itself as a separate process on a virtual X server: it starts
// to the login window and ends with 0 when the window is closed the way a
// window manager closes it; a second instance beside it ends at once with 0;
// a data folder that cannot be made shows a message and ends non-zero.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "session_support.h"
#include "support/wait_until.h"

namespace {

const char kTitle[] = "Quillmar File Manager";

// The X server the test runs on (xvfb-run); windows found by their title.
class XServer {
public:
    // A virtual X server started beside many others on a busy machine may
    // take a while to take connections: keep asking until a deadline.
    XServer() : m_display(openWithin(std::chrono::seconds(20))) {}
    ~XServer()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool open() const { return m_display != nullptr; }

    // Mapped windows with this title, anywhere in the tree.
    std::vector<Window> windowsTitled(const std::string& title)
    {
        std::vector<Window> found;
        collect(DefaultRootWindow(m_display), title, found);
        return found;
    }

    // What a window manager sends for the close button.
    void askToClose(Window window)
    {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, window, False, NoEventMask, &event);
        XFlush(m_display);
    }

private:
    static Display* openWithin(std::chrono::steady_clock::duration limit)
    {
        if (!qEnvironmentVariableIsSet("DISPLAY"))
            return nullptr;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        Display* display = XOpenDisplay(nullptr);
        while (!display && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            display = XOpenDisplay(nullptr);
        }
        return display;
    }

    void collect(Window window, const std::string& title, std::vector<Window>& found)
    {
        XWindowAttributes attributes;
        char* name = nullptr;
        if (XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable &&
            XFetchName(m_display, window, &name) && name) {
            if (title == name)
                found.push_back(window);
        }
        if (name)
            XFree(name);
        Window root, parent;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, window, &root, &parent, &children, &count))
            return;
        for (unsigned i = 0; i < count; ++i)
            collect(children[i], title, found);
        if (children)
            XFree(children);
    }

    Display* m_display;
};

// How long a start or an end of the whole program may take: far beyond
// what it needs, and longer again under a sanitizer.
const int kProgramMs = qm_test::scaledMs(30000);

class ProgramProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("DISPLAY"))
            GTEST_SKIP() << "no X server (run under xvfb-run)";
        ASSERT_TRUE(m_x.open()) << "the X server named by DISPLAY took no connection within 20 s";
        m_user.exportEnvironment();
    }

    void start(QProcess& process)
    {
        process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
        process.start(QStringLiteral(QM_PROGRAM), QStringList());
        ASSERT_TRUE(process.waitForStarted(qm_test::scaledMs(10000))) << "the program never started";
    }

    Window waitForWindow()
    {
        std::vector<Window> windows;
        if (!QTest::qWaitFor([&] { return !(windows = m_x.windowsTitled(kTitle)).empty(); }, kProgramMs))
            return 0;
        return windows.front();
    }

    XServer m_x;
    session::UserFolders m_user;
};

}  // namespace

TEST_F(ProgramProcessTest, StartsToTheLoginWindowEndsWithZeroWhenClosedAndASecondInstanceEndsAtOnce)
{
    QProcess program;
    start(program);
    const Window login = waitForWindow();
    ASSERT_NE(login, 0u) << program.readAllStandardError().toStdString();

    QProcess second;
    start(second);
    ASSERT_TRUE(second.waitForFinished(kProgramMs));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(program.state(), QProcess::Running);

    m_x.askToClose(login);
    ASSERT_TRUE(program.waitForFinished(kProgramMs));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    // Started and ended cleanly: the log holds no error of its own making.
    for (const std::string& line : session::unexpectedErrors(m_user.log() + "/ui.log"))
        ADD_FAILURE() << line;
}

TEST_F(ProgramProcessTest, DataFolderThatCannotBeMadeShowsAMessageAndEndsNonZero)
{
    // A file where a parent folder should be: no user, root included, can make it.
    const std::string blocker = m_user.root() + "/not-a-folder";
    ASSERT_TRUE(qm_test::writeFile(blocker, "x"));
    qputenv("QUILLMAR_DATA_DIR", QByteArray::fromStdString(blocker + "/data"));

    QProcess program;
    start(program);
    const Window message = waitForWindow();
    ASSERT_NE(message, 0u) << program.readAllStandardError().toStdString();
    m_x.askToClose(message);
    ASSERT_TRUE(program.waitForFinished(kProgramMs));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);  // no crash
    EXPECT_EQ(program.exitCode(), 1);
    const std::string said = program.readAllStandardError().toStdString();
    EXPECT_NE(said.find(blocker + "/data"), std::string::npos) << said;
    EXPECT_NE(said.find("cannot be created"), std::string::npos) << said;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
