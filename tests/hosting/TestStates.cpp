/*
 * Builds pattern banks whose effect on the audio is known beforehand, packs them into plug-in
 * state blocks, and moves such blocks in and out of the containers hosts keep them in. A bank goes
 * through stateBlock first, and the resulting bytes are what the wrapping functions take. The
 * unwrapping functions decode the host's text, require the block's magic at the very start, and
 * leave cutting the block to length to findStateBlock. Failure comes back as an empty optional,
 * which callers must test for.
 */
#include "hosting/TestStates.h"

#include "factory/FactoryBank.h"
#include "factory/Toolkit.h"
#include "model/PatternStore.h"

#include <cstring>

namespace hosting
{

namespace trk = nib::factory::trk;

nib::Bank backAndMuteBank()
{
    nib::Bank bank;
    auto& p = nib::factory::slicePattern (bank, 1);
    nib::factory::header (p, 16, nib::factory::rate::R16);
    // Cells are numbered from 1 while the constants are indices from 0, so index 2 becomes step 3
    // and index 5 becomes step 6.
    nib::factory::makeCell (p, trk::Order, kBackStep + 1, "Back", { { "Steps", 1 } });
    nib::factory::makeCell (p, trk::Shape, kMuteStep + 1, "Mute", { { "Depth", 1 } });
    return bank;
}

nib::Bank oddStepsMutedBank()
{
    nib::Bank bank;
    auto& p = nib::factory::slicePattern (bank, 1);
    nib::factory::header (p, 16, nib::factory::rate::R16);
    // Steps 2, 4 to 16 counted from 1 are the odd indices 1, 3 to 15, the ones
    // expectOddSixteenthsMuted expects to be silent.
    for (int step = 2; step <= 16; step += 2)
        nib::factory::makeCell (p, trk::Shape, step, "Mute", { { "Depth", 1 } });
    return bank;
}

// The name must match exactly, including case; the first match wins and its bank is copied out.
std::optional<nib::Bank> factoryBank (const juce::String& name)
{
    for (const auto& preset : nib::getFactoryPresets())
        if (preset.name == name)
            return preset.bank;
    return std::nullopt;
}

juce::MemoryBlock stateBlock (const nib::Bank& bank, const ParamValues& params)
{
    juce::XmlElement root ("FrayloomPro");
    for (const auto& [id, value] : params)
    {
        auto* v = root.createNewChildElement ("V");
        v->setAttribute ("id", id);
        v->setAttribute ("v", value);
    }
    // The root deletes its children, so ownership is released to it. Without XML for the bank, the
    // block holds the parameters alone.
    if (auto xml = nib::PatternStore::toXml (bank))
        root.addChildElement (xml.release());

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    return block;
}

std::optional<juce::MemoryBlock> findStateBlock (const void* data, size_t size)
{
    static constexpr char magic[] = { 'V', 'C', '2', '!' };
    const auto* bytes = static_cast<const char*> (data);
    // Nine bytes are the least a block can take: four of magic, four of length and the closing
    // zero.
    for (size_t i = 0; i + 9 <= size; ++i)
    {
        if (std::memcmp (bytes + i, magic, 4) != 0)
            continue;
        uint32_t length = 0;
        // Copied rather than read through a pointer because the match may lie at an unaligned
        // address. The length is stored little-endian and counts the text only, so a length of 100
        // means a block of 109 bytes.
        std::memcpy (&length, bytes + i + 4, 4);
        length = juce::ByteOrder::swapIfBigEndian (length);
        // The sum is taken in 64 bits so that a huge length can't wrap round and seem to fit. If
        // the block would run past the end, the match is taken as chance and the scan goes on.
        if ((uint64_t) i + 9 + length <= size)
            return juce::MemoryBlock (bytes + i, (size_t) length + 9);
    }
    return std::nullopt;
}

std::optional<juce::MemoryBlock> stateFromVst3Host (const juce::MemoryBlock& hostState)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (xml == nullptr)
        return std::nullopt;
    auto* component = xml->getChildByName ("IComponent");
    if (component == nullptr)
        return std::nullopt;
    juce::MemoryBlock bytes;
    if (! bytes.fromBase64Encoding (component->getAllSubText()))
        return std::nullopt;
    // The component writes the plug-in's block first; JUCE's private data follows it.
    if (bytes.getSize() < 4 || std::memcmp (bytes.getData(), "VC2!", 4) != 0)
        return std::nullopt;
    // With the magic known to be at offset 0, the search normally matches there and drops what
    // follows the closing zero.
    return findStateBlock (bytes.getData(), bytes.getSize());
}

// Counterpart of stateFromVst3Host; the component's bytes are the given block alone, with nothing
// after it.
juce::MemoryBlock vst3HostState (const juce::MemoryBlock& pluginState)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (pluginState.toBase64Encoding());
    juce::MemoryBlock out;
    juce::AudioProcessor::copyXmlToBinary (xml, out);
    return out;
}

namespace
{
    // The quoted literal that follows the state string's key in the Turtle text: [begin, end).
    std::optional<std::pair<int, int>> lv2Literal (const juce::String& text)
    {
        const int key = text.indexOf ("StateString");
        if (key < 0)
            return std::nullopt;
        const int open = text.indexOfChar (key, '"');
        if (open < 0)
            return std::nullopt;
        int begin = open;
        // Skips every opening quote, so both the "..." and the """...""" form of a Turtle string
        // work. The base64 text holds no quotes, so the next one ends it.
        while (begin < text.length() && text[begin] == '"')
            ++begin;
        const int end = text.indexOfChar (begin, '"');
        if (end < 0)
            return std::nullopt;
        return std::make_pair (begin, end);
    }
}

std::optional<juce::MemoryBlock> stateFromLv2Host (const juce::MemoryBlock& hostState)
{
    const auto text = hostState.toString();
    const auto range = lv2Literal (text);
    if (! range)
        return std::nullopt;
    juce::MemoryBlock bytes;
    if (! bytes.fromBase64Encoding (text.substring (range->first, range->second)))
        return std::nullopt;
    if (bytes.getSize() < 4 || std::memcmp (bytes.getData(), "VC2!", 4) != 0)
        return std::nullopt;
    return findStateBlock (bytes.getData(), bytes.getSize());
}

std::optional<juce::MemoryBlock> withLv2State (const juce::MemoryBlock& hostState, const juce::MemoryBlock& pluginState)
{
    const auto text = hostState.toString();
    const auto range = lv2Literal (text);
    if (! range)
        return std::nullopt;
    // The range excludes the quotes, so they stay, and the rest of the document is kept as it was.
    // The new text may differ in length from the old.
    const auto replaced = text.replaceSection (range->first, range->second - range->first,
                                               pluginState.toBase64Encoding());
    // The byte count leaves out the string's terminating zero, so none ends up in the host state.
    return juce::MemoryBlock (replaced.toRawUTF8(), replaced.getNumBytesAsUTF8());
}

juce::MemoryBlock vstPresetFile (const juce::MemoryBlock& pluginState, const juce::String& classId)
{
    // Header: "VST3", version 1, the class ID as 32 ASCII characters, the offset of the chunk list;
    // then the component chunk; then the list: "List", count, and per chunk its ID, offset and size.
    constexpr int64_t headerSize = 4 + 4 + 32 + 8;
    const auto chunkSize = (int64_t) pluginState.getSize();

    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (1);
    // Padding and then cutting gives exactly 32 characters whatever the ID's length, so the
    // fixed-size write stays within the string.
    out.write (classId.paddedRight (' ', 32).substring (0, 32).toRawUTF8(), 32);
    // The list starts right after the chunk: the header is 48 bytes, so a block of 100 bytes puts
    // it at offset 148.
    out.writeInt64 (headerSize + chunkSize);
    out.write (pluginState.getData(), pluginState.getSize());
    out.write ("List", 4);
    out.writeInt (1);
    out.write ("Comp", 4);
    out.writeInt64 (headerSize);
    out.writeInt64 (chunkSize);
    return out.getMemoryBlock();
}

} // namespace hosting
