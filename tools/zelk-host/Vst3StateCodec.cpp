/*
 * Builds and takes apart the host-side state document. Wrapping appends an empty trailer,
 * base64-encodes the bytes into an XML child and stores the document in JUCE's binary XML form.
 * Unwrapping reverses this and passes the component bytes to removePrivateTrailer.
 */
#include "Vst3StateCodec.h"
#include <cstring>

juce::MemoryBlock Vst3StateCodec::wrapPluginState (const juce::MemoryBlock& pluginState)
{
    juce::MemoryBlock componentState (pluginState);

    {
        // Appends to componentState; the scope closes the stream before the block is encoded.
        juce::MemoryOutputStream trailer (componentState, true);
        // The zero marker and a private-data size of 0, so the trailer is 8 + 8 + 15 = 31 bytes.
        trailer.writeInt64 (0);
        trailer.writeInt64 (0);
        trailer.write (trailerMagic, std::strlen (trailerMagic));
    }

    juce::XmlElement document (documentTag);
    document.createNewChildElement (componentTag)->addTextElement (componentState.toBase64Encoding());

    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (document, hostState);
    return hostState;
}

std::optional<juce::MemoryBlock> Vst3StateCodec::unwrapPluginState (const juce::MemoryBlock& hostState)
{
    const auto document = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());

    if (document == nullptr || ! document->hasTagName (documentTag))
        return std::nullopt;

    const auto* component = document->getChildByName (componentTag);

    if (component == nullptr)
        return std::nullopt;

    juce::MemoryBlock componentState;

    if (! componentState.fromBase64Encoding (component->getAllSubText()))
        return std::nullopt;

    return removePrivateTrailer (componentState);
}

juce::MemoryBlock Vst3StateCodec::removePrivateTrailer (const juce::MemoryBlock& componentState)
{
    const auto magicSize = std::strlen (trailerMagic);
    const auto size = componentState.getSize();
    const auto* bytes = static_cast<const char*> (componentState.getData());

    // The smallest trailer: the zero marker, the size field and the magic text.
    if (size < magicSize + 2 * sizeof (juce::uint64)
        || std::memcmp (bytes + size - magicSize, trailerMagic, magicSize) != 0)
        return componentState;

    const juce::uint64 privateDataSize = juce::ByteOrder::littleEndianInt64 (bytes + size - magicSize - sizeof (juce::uint64));

    // Bounding the size by the block first keeps the sum below from wrapping around.
    if (privateDataSize > size)
        return componentState;

    const auto trailerSize = privateDataSize + magicSize + 2 * sizeof (juce::uint64);

    if (trailerSize > size)
        return componentState;

    // 100 bytes of state with 8 bytes of private data make 139 bytes: trailerSize = 8 + 15 + 16 =
    // 39, leaving the first 100.
    return juce::MemoryBlock (bytes, (size_t) (size - trailerSize));
}
