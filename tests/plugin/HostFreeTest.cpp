// Hosts free the plug-in on threads of their own (an LV2 host always: JUCE's LV2 client runs a message
// thread inside the plug-in beside the host's threads). Whatever the message thread is doing for the
// instance at that moment, the free waits until it is done, and nothing of the instance runs after.
// A callback that went on after the free would read freed memory: the sanitizer build fails on that
// touch, every build on the free having finished beside it.

#include "kit/HostFree.h"
#include "model/Parameters.h"
#include "plugin/PluginTestKit.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace
{
    struct TreeListener : juce::ValueTree::Listener
    {
        std::function<void()> onChange;
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { onChange(); }
    };

    struct ChangeListener : juce::ChangeListener
    {
        std::function<void()> onChange;
        void changeListenerCallback (juce::ChangeBroadcaster*) override { onChange(); }
    };

    // A favourite user preset on a disk that answers slowly (a pipe here): the housekeeping that
    // loads it on a program change waits inside the instance, holding no lock of it, until the
    // "disk" answers. The disk answers (with nothing) once `hold` returns.
    class SlowFavourite
    {
    public:
        SlowFavourite (nib::Processor& p, std::function<void()> holdIn) : hold (std::move (holdIn))
        {
            const auto folder = nib::PresetManager::getUserFolder();
            folder.createDirectory();
            path = folder.getChildFile ("Slow.fypreset").getFullPathName();
            nib::PresetManager::getFavouritesFile().replaceWithText ("User/Slow\n");
            // Read and write ends both open here, so the reader's open returns and its read waits.
            if (mkfifo (path.toRawUTF8(), 0600) != 0 || (fd = open (path.toRawUTF8(), O_RDWR)) < 0)
                return;
            p.presetManager.rescan();
            disk = std::thread ([this]
            {
                // The reader is inside the housekeeping once a second descriptor of this process
                // names the pipe.
                for (int i = 0; i < 10000 && openCount() < 2; ++i)
                    juce::Thread::sleep (1);
                hold();
                close (fd);
            });
        }

        ~SlowFavourite()
        {
            if (disk.joinable())
                disk.join();
        }

        bool ready() const { return disk.joinable(); }

    private:
        int openCount() const
        {
            int n = 0;
            for (const auto& link : juce::File ("/proc/self/fd").findChildFiles (juce::File::findFiles, false))
                n += link.getLinkedTarget().getFullPathName() == path ? 1 : 0;
            return n;
        }

        std::function<void()> hold;
        juce::String path;
        int fd = -1;
        std::thread disk;
    };

    // Work set going on the message thread, which the test holds inside it.
    struct Case
    {
        const char* work;
        std::function<void (nib::Processor&, const std::function<void()>& hold)> start;
    };
}

TEST (HostFree, TheFreeWaitsForTheMessageThreadToLeaveTheInstance)
{
    TreeListener tree;
    ChangeListener undo;
    std::unique_ptr<SlowFavourite> slow;

    const Case cases[] = {
        { "the 50 ms housekeeping, loading the favourite that a program change chose",
          [&] (nib::Processor& p, const std::function<void()>& hold)
          {
              slow = std::make_unique<SlowFavourite> (p, hold);
              ASSERT_TRUE (slow->ready());
              p.pendingProgram = 0;   // as the audio thread leaves it
          } },
        { "the parameter state's own timer, writing a changed value into its tree",
          [&] (nib::Processor& p, const std::function<void()>& hold)
          {
              tree.onChange = hold;
              p.parameters.state.addListener (&tree);
              p.parameters.getParameter (nib::id::mix)->setValueNotifyingHost (0.25f);
          } },
        { "the undo manager's change message",
          [&] (nib::Processor& p, const std::function<void()>& hold)
          {
              undo.onChange = hold;
              p.undoManager.addChangeListener (&undo);
              p.undoManager.clearUndoHistory();
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.work);
        plugintest::ScratchPresetFolder folder;
        auto* processor = new nib::Processor();
        kit::HostFree free ([processor] { delete processor; });
        c.start (*processor, [&] { free.hold(); });

        ASSERT_TRUE (free.run()) << "the free never finished";
        slow.reset();
        EXPECT_TRUE (free.callbackHeld()) << "the work never reached the message thread";
        EXPECT_FALSE (free.freedBesideCallback()) << "the instance was freed while the message thread was inside it";
    }
}

// Many instances, each freed on a host thread just as its work is set going: a restored state
// parked for the housekeeping, a program change, learned controllers, changed parameters. No free
// may hang, and (in the sanitizer builds) none may meet its work still running.
TEST (HostFree, InstancesFreedWhileTheirWorkIsUnderWayNeverHang)
{
    plugintest::ScratchPresetFolder folder;
    juce::MemoryBlock state;
    {
        nib::Processor source;
        source.store.replaceBank ([] { nib::Bank b; b.slice[3].steps = 7; return b; }(), false);
        source.getStateInformation (state);
    }

    for (int i = 0; i < 24; ++i)
    {
        auto* processor = new nib::Processor();
        std::thread restore ([&] { processor->setStateInformation (state.getData(), (int) state.getSize()); });
        restore.join();
        processor->pendingProgram = 0;
        for (auto& v : processor->pendingMacro)
            v = 0.75f;
        processor->parameters.getParameter (nib::id::inGain)->setValueNotifyingHost (0.1f * (float) (i % 10));

        // Freed at a different moment each time, within the first few timer periods.
        kit::HostFree free ([processor, delay = i * 7 % 120] { juce::Thread::sleep (delay); delete processor; });
        free.start();
        ASSERT_TRUE (free.run()) << "free " << i << " never finished";
    }
}
