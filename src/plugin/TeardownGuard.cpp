/*
 * Makes the thread that destroys an owner hold JUCE's message thread until this guard is
 * destroyed.
 */
#include "plugin/TeardownGuard.h"

namespace nib
{

void TeardownGuard::holdMessageThread() noexcept
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->currentThreadHasLockedMessageManager())
        return;
    messageThread.enter();
}

} // namespace nib
