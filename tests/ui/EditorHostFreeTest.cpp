// A host may free the editor on a thread of its own while the message thread is inside the editor's
// refresh. The free waits until the message thread has left the editor; nothing of it runs after.

#include "kit/HostFree.h"
#include "ui/UiKit.h"

#include <gtest/gtest.h>

namespace
{
    struct ResizeListener : juce::ComponentListener
    {
        std::function<void()> onResize;
        void componentMovedOrResized (juce::Component&, bool, bool wasResized) override
        {
            if (wasResized)
                onResize();
        }
    };
}

TEST (EditorHostFree, TheFreeWaitsForTheRefreshToLeaveTheEditor)
{
    uitest::EditorFixture f;
    f.open();
    auto* editor = f.editor.release();   // the host owns it from here

    ResizeListener resize;
    kit::HostFree free ([&f, editor]
    {
        f.p().editorBeingDeleted (editor);
        delete editor;
    });
    resize.onResize = [&] { free.hold(); };
    editor->addComponentListener (&resize);

    // A scale restored while the editor is open: the next refresh resizes the editor to it.
    f.p().uiScale = 1.15f;

    ASSERT_TRUE (free.run()) << "the free never finished";
    EXPECT_TRUE (free.callbackHeld()) << "the refresh never resized the editor";
    EXPECT_FALSE (free.freedBesideCallback()) << "the editor was freed while its refresh ran";
}
