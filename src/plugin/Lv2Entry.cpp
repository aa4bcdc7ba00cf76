// The LV2 binary's entry points, compiled into that binary only. JUCE's LV2 wrapper does the work; its
// two entry points are renamed when it is compiled (cmake/FrayloomPlugin.cmake), and these stand in
// front of them to keep the host's time (Lv2Time.h): they read every time:Position the host sends, on
// JUCE's atom input and on the plug-in's own time input, and give the processor a play head that
// carries the last one forward. The host holds an instance of ours, which holds JUCE's.

#include "plugin/Lv2Time.h"

#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <memory>
#include <vector>

extern "C" const LV2_Descriptor* juceLv2Descriptor (uint32_t index);
extern "C" const LV2UI_Descriptor* juceLv2uiDescriptor (uint32_t index);

namespace
{

const LV2_Descriptor& juceDescriptor()
{
    static const LV2_Descriptor* descriptor = juceLv2Descriptor (0);
    return *descriptor;
}

struct Instance
{
    Instance (const LV2_URID_Map& map, double sampleRate, nib::lv2::HostCount count)
        : urids (map), clock (sampleRate, count)
    {
    }

    LV2_Handle juce = nullptr;
    nib::lv2::TimeUrids urids;
    nib::lv2::CarriedPlayHead clock;
    uint32_t atomInputPort = 0;
    uint32_t timePort = 0;
    const LV2_Atom_Sequence* atomInput = nullptr;  // JUCE's: MIDI, parameters, and time where a host sends it there
    const LV2_Atom_Sequence* timeInput = nullptr;  // ours: time only; hosts may leave it unconnected
};

Instance& instanceOf (LV2_Handle handle)
{
    return *static_cast<Instance*> (handle);
}

const void* findFeature (const LV2_Feature* const* features, const char* uri)
{
    for (auto* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp ((*f)->URI, uri) == 0)
            return (*f)->data;
    return nullptr;
}

LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char* bundlePath,
                        const LV2_Feature* const* features)
{
    const auto* map = static_cast<const LV2_URID_Map*> (findFeature (features, LV2_URID__map));
    if (map == nullptr)
        return nullptr;  // JUCE's wrapper refuses such a host too

    auto instance = std::make_unique<Instance> (*map, sampleRate, nib::lv2::hostCountOf (features));
    juce::AudioProcessor* processor = nullptr;
    {
        nib::lv2::ProcessorCapture capture;
        instance->juce = juceDescriptor().instantiate (&juceDescriptor(), sampleRate, bundlePath, features);
        processor = capture.processor();
    }
    if (instance->juce == nullptr)
        return nullptr;

    const int ins = processor != nullptr ? processor->getTotalNumInputChannels() : 2;
    const int outs = processor != nullptr ? processor->getTotalNumOutputChannels() : 2;
    instance->atomInputPort = (uint32_t) nib::lv2::atomInputIndex (ins, outs);
    instance->timePort = (uint32_t) nib::lv2::timePortIndex (ins, outs);
    // JUCE set its own play head while it made the instance and never sets it again.
    if (processor != nullptr)
        processor->setPlayHead (&instance->clock);
    return instance.release();
}

void connectPort (LV2_Handle handle, uint32_t port, void* data)
{
    auto& instance = instanceOf (handle);
    if (port == instance.timePort)
    {
        instance.timeInput = static_cast<const LV2_Atom_Sequence*> (data);
        return;
    }
    if (port == instance.atomInputPort)
        instance.atomInput = static_cast<const LV2_Atom_Sequence*> (data);
    juceDescriptor().connect_port (instance.juce, port, data);
}

void readPositions (Instance& instance, const LV2_Atom_Sequence* sequence)
{
    if (sequence == nullptr || sequence->atom.type != instance.urids.atomSequence
        || sequence->atom.size < sizeof (LV2_Atom_Sequence_Body))
        return;
    LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
        if (const auto announcement = nib::lv2::positionIn (*event, instance.urids))
            instance.clock.announce (*announcement);
}

void run (LV2_Handle handle, uint32_t numSamples)
{
    auto& instance = instanceOf (handle);
    instance.clock.beginBlock ((int) numSamples);
    readPositions (instance, instance.atomInput);
    readPositions (instance, instance.timeInput);
    juceDescriptor().run (instance.juce, numSamples);
}

void activate (LV2_Handle handle)
{
    if (juceDescriptor().activate != nullptr)
        juceDescriptor().activate (instanceOf (handle).juce);
}

void deactivate (LV2_Handle handle)
{
    if (juceDescriptor().deactivate != nullptr)
        juceDescriptor().deactivate (instanceOf (handle).juce);
}

void cleanup (LV2_Handle handle)
{
    std::unique_ptr<Instance> instance (&instanceOf (handle));
    juceDescriptor().cleanup (instance->juce);
}

const LV2_State_Interface& juceState()
{
    static const auto* state = static_cast<const LV2_State_Interface*> (juceDescriptor().extension_data (LV2_STATE__interface));
    return *state;
}

LV2_State_Status saveState (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state,
                            uint32_t flags, const LV2_Feature* const* features)
{
    return juceState().save (instanceOf (handle).juce, store, state, flags, features);
}

LV2_State_Status restoreState (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                               uint32_t flags, const LV2_Feature* const* features)
{
    return juceState().restore (instanceOf (handle).juce, retrieve, state, flags, features);
}

const void* extensionData (const char* uri)
{
    static const LV2_State_Interface state { saveState, restoreState };
    if (std::strcmp (uri, LV2_STATE__interface) == 0)
        return juceDescriptor().extension_data (uri) != nullptr ? &state : nullptr;
    return juceDescriptor().extension_data (uri);  // what takes no instance: JUCE's bundle writer
}

const LV2UI_Descriptor& juceUiDescriptor()
{
    static const LV2UI_Descriptor* descriptor = juceLv2uiDescriptor (0);
    return *descriptor;
}

// The host hands the editor the instance it holds, which is ours; JUCE's editor needs JUCE's.
LV2UI_Handle instantiateUi (const LV2UI_Descriptor*, const char* pluginUri, const char* bundlePath,
                            LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                            const LV2_Feature* const* features)
{
    std::vector<LV2_Feature> copies;
    for (auto* f = features; f != nullptr && *f != nullptr; ++f)
    {
        copies.push_back (**f);
        if (std::strcmp (copies.back().URI, LV2_INSTANCE_ACCESS_URI) == 0 && copies.back().data != nullptr)
            copies.back().data = instanceOf (copies.back().data).juce;
    }
    std::vector<const LV2_Feature*> list;
    for (const auto& f : copies)
        list.push_back (&f);
    list.push_back (nullptr);
    return juceUiDescriptor().instantiate (&juceUiDescriptor(), pluginUri, bundlePath, write, controller, widget,
                                           list.data());
}

} // namespace

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    if (index != 0)
        return nullptr;
    static const LV2_Descriptor descriptor { juceDescriptor().URI, instantiate, connectPort, activate,
                                             run, deactivate, cleanup, extensionData };
    return &descriptor;
}

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    if (index != 0)
        return nullptr;
    static const LV2UI_Descriptor descriptor = [] {
        auto d = juceUiDescriptor();
        d.instantiate = instantiateUi;
        return d;
    }();
    return &descriptor;
}
