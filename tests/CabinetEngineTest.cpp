#include "engine/dsp/CabinetEngine.h"
#include "engine/dsp/CabinetSimulation.h"
#include "engine/dsp/ImpulseResponseReader.h"
#include "tests/AllocationCounter.h"
#include "tests/SameSamples.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <thread>
#include <vector>

namespace
{
using Channels = std::vector<std::vector<float>>;

/** Decaying noise, a different one per channel, like a short cabinet recording. */
Channels makeResponse (int numChannels, int length, double sampleRate, unsigned seed = 1)
{
    Channels channels ((size_t) numChannels, std::vector<float> ((size_t) length));
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);

    for (auto& channel : channels)
        for (int i = 0; i < length; ++i)
            channel[(size_t) i] = noise (random) * (float) std::exp (-i / (0.004 * sampleRate));
    return channels;
}

juce::AudioBuffer<float> toBuffer (const Channels& channels)
{
    juce::AudioBuffer<float> buffer ((int) channels.size(), (int) channels[0].size());
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        buffer.copyFrom (c, 0, channels[(size_t) c].data(), buffer.getNumSamples());
    return buffer;
}

bool writeFile (const juce::File& file, juce::AudioFormat& format, int bits, double sampleRate,
                const Channels& channels)
{
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (stream->failedToOpen())
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (stream.get(), sampleRate, (unsigned int) channels.size(), bits, {}, 0));
    if (writer == nullptr)
        return false;

    stream.release();
    const auto buffer = toBuffer (channels);
    return writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

/** A hand-made WAV header (PCM or float) whose fields can lie about the data that follows. */
void writeRawWav (const juce::File& file, int numChannels, int sampleRate, int bits, int formatTag,
                  juce::uint32 statedDataBytes, const std::vector<char>& data)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int) (statedDataBytes > 0xffffffffu - 36u ? 0xffffffffu : statedDataBytes + 36u));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort ((short) formatTag);
    out.writeShort ((short) numChannels);
    out.writeInt (sampleRate);
    out.writeInt ((int) ((juce::int64) sampleRate * numChannels * bits / 8)); // 4000 channels overflow int
    out.writeShort ((short) (numChannels * bits / 8));
    out.writeShort ((short) bits);
    out.write ("data", 4);
    out.writeInt ((int) statedDataBytes);
    out.write (data.data(), data.size());
    file.replaceWithData (out.getData(), out.getDataSize());
}

/** A hand-made AIFF header (one COMM chunk, no sound data) with the given frame layout. */
void writeRawAiffHeader (const juce::File& file, int numChannels, int numFrames, int bits)
{
    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    out.writeIntBigEndian (4 + 8 + 18);
    out.write ("AIFFCOMM", 8);
    out.writeIntBigEndian (18);
    out.writeShortBigEndian ((short) numChannels);
    out.writeIntBigEndian (numFrames);
    out.writeShortBigEndian ((short) bits);
    const unsigned char rate48k[10] = {0x40, 0x0e, 0xbb, 0x80, 0, 0, 0, 0, 0, 0};
    out.write (rate48k, sizeof (rate48k));
    file.replaceWithData (out.getData(), out.getDataSize());
}

/** Moves the granule position (the frame count so far) of an Ogg file's last page on by extra frames, with the
    page's checksum made anew, so the file claims more than its packets hold. */
void addToLastGranulePosition (juce::MemoryBlock& bytes, juce::int64 extra)
{
    auto* data = static_cast<juce::uint8*> (bytes.getData());
    const auto size = (int) bytes.getSize();
    int page = size - 4;
    while (page > 0 && std::memcmp (data + page, "OggS", 4) != 0)
        --page;

    auto* granule = data + page + 6;
    const auto value = (juce::int64) juce::ByteOrder::littleEndianInt64 (granule) + extra;
    for (int i = 0; i < 8; ++i)
        granule[i] = (juce::uint8) ((juce::uint64) value >> (8 * i));

    // Ogg's CRC-32: polynomial 0x04c11db7, not reflected, over the page with its checksum field zeroed.
    std::memset (data + page + 22, 0, 4);
    juce::uint32 crc = 0;
    for (int i = page; i < size; ++i)
    {
        crc ^= (juce::uint32) data[i] << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    for (int i = 0; i < 4; ++i)
        data[page + 22 + i] = (juce::uint8) (crc >> (8 * i));
}

double correlation (const float* a, const float* b, int n)
{
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (int i = 0; i < n; ++i)
    {
        ab += (double) a[i] * b[i];
        aa += (double) a[i] * a[i];
        bb += (double) b[i] * b[i];
    }
    return ab / std::sqrt (aa * bb);
}

/** The engine's answer to a unit impulse on every channel, per channel. Any response that waits is
    installed first and the fade to it is skipped, so this shows what the engine now plays. */
Channels impulseOutput (CabinetEngine& engine, int numChannels, int length, int blockSize)
{
    juce::AudioBuffer<float> buffer (numChannels, blockSize);
    buffer.clear();
    engine.process (buffer, blockSize);
    engine.reset();

    Channels out ((size_t) numChannels, std::vector<float> ((size_t) length));
    for (int start = 0; start < length; start += blockSize)
    {
        const int n = std::min (blockSize, length - start);
        buffer.clear();
        if (start == 0)
            for (int c = 0; c < numChannels; ++c)
                buffer.setSample (c, 0, 1.0f);

        engine.process (buffer, n);
        for (int c = 0; c < numChannels; ++c)
            std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + n, out[(size_t) c].begin() + start);
    }
    return out;
}

/** Largest difference relative to the expected peak; channel c of the engine against the
    response's channel min (c, its channels - 1). */
double relativeError (const Channels& out, const juce::AudioBuffer<float>& response)
{
    double peak = 0.0, error = 0.0;
    for (size_t c = 0; c < out.size(); ++c)
    {
        const auto* expected = response.getReadPointer (std::min ((int) c, response.getNumChannels() - 1));
        const int n = std::min ((int) out[c].size(), response.getNumSamples());
        for (int i = 0; i < n; ++i)
        {
            peak = std::max (peak, (double) std::abs (expected[i]));
            error = std::max (error, (double) std::abs (out[c][(size_t) i] - expected[i]));
        }
    }
    return peak > 0.0 ? error / peak : error;
}

/** Waits (as the audio thread) until the engine plays the given response. */
bool becomesPlaying (CabinetEngine& engine, const juce::AudioBuffer<float>& response, int numChannels, int blockSize)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (relativeError (impulseOutput (engine, numChannels, 2048, blockSize), response) < 1e-4)
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return false;
}

class CabinetEngineFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile ("cabinet-engine-test-" + juce::Uuid().toString());
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override { folder.deleteRecursively(); }

    juce::File wav (const juce::String& name, const Channels& channels, double sampleRate = 48000.0, int bits = 24)
    {
        auto file = folder.getChildFile (name + ".wav");
        juce::WavAudioFormat format;
        EXPECT_TRUE (writeFile (file, format, bits, sampleRate, channels));
        return file;
    }

    juce::File folder;
};
} // namespace

//==============================================================================
TEST_F (CabinetEngineFiles, ReadsEveryFormatDepthAndRate)
{
    juce::WavAudioFormat wavFormat;
    juce::AiffAudioFormat aiffFormat;
    juce::FlacAudioFormat flacFormat;

    struct Case
    {
        juce::AudioFormat* format;
        const char* extension;
        int bits;
        double rate;
        int channels;
    };
    const Case cases[] = {
        {&wavFormat, ".wav", 16, 44100.0, 1},   {&wavFormat, ".wav", 24, 48000.0, 2},
        {&wavFormat, ".wav", 32, 96000.0, 2},   {&aiffFormat, ".aif", 16, 44100.0, 2},
        {&aiffFormat, ".aiff", 24, 96000.0, 1}, {&flacFormat, ".flac", 16, 48000.0, 1},
        {&flacFormat, ".flac", 24, 96000.0, 2}, {&flacFormat, ".flac", 24, 44100.0, 2},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.extension) + " " + juce::String (c.bits) + " bit " + juce::String (c.rate) +
                      " Hz");
        const int length = (int) (0.05 * c.rate);
        const auto source = makeResponse (c.channels, length, c.rate);
        const auto file =
            folder.getChildFile ("ir" + juce::String (c.bits) + "_" + juce::String ((int) c.rate) + c.extension);
        ASSERT_TRUE (writeFile (file, *c.format, c.bits, c.rate, source));

        CabinetEngine engine;
        ASSERT_TRUE (engine.loadImpulseResponse (file));

        const auto& loaded = engine.getLoadedImpulseResponse();
        EXPECT_EQ (loaded.getNumChannels(), c.channels);
        EXPECT_EQ (loaded.getNumSamples(), length);
        EXPECT_EQ (engine.getLoadedImpulseResponseSampleRate(), c.rate);
        EXPECT_EQ (engine.getImpulseResponseFile(), file);
        EXPECT_EQ (engine.getImpulseResponseName(), file.getFileNameWithoutExtension());

        // The file's shape at the reference level: only a common gain separates it from the source.
        double level = 0.0;
        for (int ch = 0; ch < c.channels; ++ch)
        {
            EXPECT_GT (correlation (loaded.getReadPointer (ch), source[(size_t) ch].data(), length), 0.99999);
            level += CabinetSimulation::measureImpulseResponseLevel (loaded.getReadPointer (ch), length, c.rate) /
                     c.channels;
        }
        EXPECT_NEAR (level, 1.0, 1e-5);
    }
}

TEST_F (CabinetEngineFiles, KeepsTheFirstTwoSecondsAndTheFirstTwoChannels)
{
    CabinetEngine engine;
    engine.setIrMode (true);
    engine.prepare (48000.0, 512, 2);

    // Three seconds at 96 kHz: two seconds at the file's own rate, whatever the engine runs at.
    const auto longFile = wav ("long", makeResponse (2, 288000, 96000.0), 96000.0);
    ASSERT_TRUE (engine.loadImpulseResponse (longFile));
    EXPECT_EQ (engine.getLoadedImpulseResponse().getNumSamples(), 192000);
    EXPECT_EQ (engine.copyImpulseResponse().getNumSamples(), 192000);
    EXPECT_EQ (engine.getCurrentImpulseResponseSampleRate(), 96000.0);

    const auto four = makeResponse (4, 2000, 48000.0, 9);
    ASSERT_TRUE (engine.loadImpulseResponse (wav ("quad", four)));
    const auto& loaded = engine.getLoadedImpulseResponse();
    ASSERT_EQ (loaded.getNumChannels(), 2);
    EXPECT_GT (correlation (loaded.getReadPointer (0), four[0].data(), 2000), 0.99999);
    EXPECT_GT (correlation (loaded.getReadPointer (1), four[1].data(), 2000), 0.99999);
}

TEST_F (CabinetEngineFiles, RefusedFilesChangeNothing)
{
    std::vector<char> someData (4000, 1);
    std::vector<char> nanData (64 * 4);
    for (size_t i = 0; i < nanData.size(); i += 4)
    {
        const float value = i == 40 ? NAN : 0.25f;
        std::memcpy (nanData.data() + i, &value, 4);
    }

    const auto raw = [this] (const char* name, int channels, int rate, int bits, int formatTag,
                             juce::uint32 statedBytes, const std::vector<char>& data)
    {
        auto file = folder.getChildFile (juce::String (name) + ".wav");
        writeRawWav (file, channels, rate, bits, formatTag, statedBytes, data);
        return file;
    };

    auto text = folder.getChildFile ("notes.wav");
    text.replaceWithText ("not audio");

    // Good sample data followed by a metadata chunk that claims about four gigabytes.
    auto hugeChunk = raw ("meta", 1, 48000, 16, 1, 4000, someData);
    hugeChunk.appendData ("bext\x00\xff\xff\xff", 8);

    auto aiff4 = folder.getChildFile ("a4.aif"), aiffWide = folder.getChildFile ("aw.aif");
    writeRawAiffHeader (aiff4, 1, 1000, 4);        // frames of 0 bytes
    writeRawAiffHeader (aiffWide, 2, 1000, 32000); // frames of 8000 bytes: more than the reader's scratch

    const std::pair<const char*, juce::File> bad[] = {
        {"15 samples", wav ("short", makeResponse (1, 15, 48000.0))},
        {"missing", folder.getChildFile ("nothing.wav")},
        {"folder", folder},
        {"text", text},
        {"rate 7999", raw ("r1", 1, 7999, 16, 1, 4000, someData)},
        {"rate 768001", raw ("r2", 1, 768001, 16, 1, 4000, someData)},
        {"negative rate", raw ("r3", 1, -48000, 16, 1, 4000, someData)},
        {"4000 channels", raw ("c", 4000, 48000, 16, 1, 8000 * 100, someData)},
        {"NaN sample", raw ("nan", 1, 48000, 32, 3, 256, nanData)},
        {"4 GB metadata chunk", hugeChunk},
        {"4-bit AIFF", aiff4},
        {"32000-bit AIFF", aiffWide},
    };

    CabinetEngine engine;
    engine.setIrMode (true);
    engine.prepare (48000.0, 256, 2);
    const auto good = wav ("good", makeResponse (2, 1000, 48000.0));
    ASSERT_TRUE (engine.loadImpulseResponse (good));
    const auto before = engine.copyImpulseResponse();
    const int rebuilds = engine.getNumRebuilds();

    for (const auto& [name, file] : bad)
    {
        SCOPED_TRACE (name);
        EXPECT_FALSE (engine.loadImpulseResponse (file));
        EXPECT_EQ (engine.getImpulseResponseFile(), good);
        EXPECT_EQ (engine.getLoadedImpulseResponse().getNumSamples(), 1000);
        EXPECT_EQ (engine.getNumRebuilds(), rebuilds);
        EXPECT_TRUE (sameSamples (engine.copyImpulseResponse(), before));
    }

    // The edges that are still usable.
    EXPECT_TRUE (engine.loadImpulseResponse (wav ("sixteen", makeResponse (1, 16, 48000.0))));
    EXPECT_TRUE (engine.loadImpulseResponse (raw ("slowest", 1, 8000, 16, 1, 4000, someData)));
    EXPECT_TRUE (engine.loadImpulseResponse (raw ("fastest", 1, 768000, 16, 1, 4000, someData)));
}

TEST_F (CabinetEngineFiles, ACorruptLengthIsCappedBeforeAnythingIsAllocated)
{
    // The header claims four gigabytes of samples; only the 100 frames the file holds are read.
    std::vector<char> data (200);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (char) (i * 7);

    auto file = folder.getChildFile ("huge.wav");
    writeRawWav (file, 1, 48000, 16, 1, 0xfffffff0u, data);

    CabinetEngine engine;
    ASSERT_TRUE (engine.loadImpulseResponse (file));
    EXPECT_EQ (engine.getLoadedImpulseResponse().getNumSamples(), 100);
}

TEST_F (CabinetEngineFiles, AFileCutShortPlaysTheFramesItHolds)
{
    CabinetEngine engine;
    engine.setIrMode (true);
    engine.prepare (48000.0, 256, 1);
    const auto good = wav ("good", makeResponse (1, 1000, 48000.0));
    ASSERT_TRUE (engine.loadImpulseResponse (good));

    // A header stating 7,200 frames of 16-bit mono over the frames that follow it. The noise does not decay, so a
    // silent stretch where frames are missing shows.
    const auto source = makeResponse (1, 7200, 1.0e12, 3);
    std::vector<char> pcm;
    for (const auto sample : source[0])
    {
        const auto value = (juce::int16) juce::roundToInt (sample * 32767.0f);
        pcm.push_back ((char) (value & 0xff));
        pcm.push_back ((char) ((value >> 8) & 0xff));
    }

    for (const int held : { 0, 10, 100 })
    {
        SCOPED_TRACE (held);
        const auto file = folder.getChildFile ("cut" + juce::String (held) + ".wav");
        writeRawWav (file, 1, 48000, 16, 1, 7200 * 2, std::vector<char> (pcm.begin(), pcm.begin() + 2 * held));

        if (held < ImpulseResponseReader::minimumLength)
        {
            // Refused as any short file is: the slot keeps what it had.
            EXPECT_FALSE (engine.loadImpulseResponse (file));
            EXPECT_EQ (engine.getImpulseResponseFile(), good);
            continue;
        }

        ASSERT_TRUE (engine.loadImpulseResponse (file));
        const auto& loaded = engine.getLoadedImpulseResponse();
        ASSERT_EQ (loaded.getNumSamples(), held);
        EXPECT_GT (correlation (loaded.getReadPointer (0), source[0].data(), held), 0.9999);
    }

    // Files written whole, then cut or made to state more: what is read is what the file decodes to, the whole
    // file's opening, with no silence after it. An AIFF cut after 100 frames; a FLAC file cut within its second
    // frame; an Ogg file whose last page claims a second more than its packets hold (its decoder then delivers its
    // last block whole, no more than a block of 2048 frames past the end the file had).
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;

    struct Case
    {
        juce::AudioFormat* format;
        int bits;
        std::function<void (juce::MemoryBlock&)> change;
        juce::Range<int> expectedLength;
    };
    const Case cases[] = {
        { &aiff, 16, [] (juce::MemoryBlock& b) { b.setSize (b.getSize() - (7200 - 100) * 2); }, { 100, 101 } },
        { &flac, 16, [] (juce::MemoryBlock& b) { b.setSize (b.getSize() * 3 / 4); }, { 16, 7200 } },
        { &ogg, 32, [] (juce::MemoryBlock& b) { addToLastGranulePosition (b, 48000); }, { 7200, 7200 + 2049 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.format->getFormatName());
        const auto extension = c.format->getFileExtensions()[0];
        const auto whole = folder.getChildFile ("whole" + extension);
        ASSERT_TRUE (writeFile (whole, *c.format, c.bits, 48000.0, source));
        ASSERT_TRUE (engine.loadImpulseResponse (whole));
        const auto full = engine.getLoadedImpulseResponse();
        ASSERT_EQ (full.getNumSamples(), 7200);

        juce::MemoryBlock bytes;
        ASSERT_TRUE (whole.loadFileAsData (bytes));
        c.change (bytes);
        const auto changed = folder.getChildFile ("changed" + extension);
        ASSERT_TRUE (changed.replaceWithData (bytes.getData(), bytes.getSize()));

        ASSERT_TRUE (engine.loadImpulseResponse (changed));
        const auto& loaded = engine.getLoadedImpulseResponse();
        const int length = loaded.getNumSamples();
        EXPECT_TRUE (c.expectedLength.contains (length)) << length;

        // The loudness match scales each response on its own; the shape is the whole file's.
        EXPECT_GT (correlation (loaded.getReadPointer (0), full.getReadPointer (0), std::min (length, 7200)), 0.9999);
        EXPECT_GT (loaded.getMagnitude (0, length - 16, 16), 0.0f) << "silence after the frames";
    }
}

TEST_F (CabinetEngineFiles, StereoFilesPlayPerChannelOrAveragedOnAMonoEngine)
{
    const auto file = wav ("stereo", makeResponse (2, 1500, 48000.0, 5));

    // Mono engine: (L + R) / 2. Blocks of 64 while the caller hands 1024 samples at a time.
    CabinetEngine mono;
    mono.setIrMode (true);
    ASSERT_TRUE (mono.loadImpulseResponse (file));
    mono.prepare (48000.0, 64, 1);

    const auto& loaded = mono.getLoadedImpulseResponse();
    juce::AudioBuffer<float> average (1, loaded.getNumSamples());
    for (int i = 0; i < loaded.getNumSamples(); ++i)
        average.setSample (0, i, 0.5f * (loaded.getSample (0, i) + loaded.getSample (1, i)));

    EXPECT_TRUE (sameSamples (mono.copyImpulseResponse(), average));
    EXPECT_LT (relativeError (impulseOutput (mono, 1, 2048, 1024), average), 1e-5);

    // Stereo engine: left with left, right with right.
    CabinetEngine stereo;
    stereo.setIrMode (true);
    ASSERT_TRUE (stereo.loadImpulseResponse (file));
    stereo.prepare (48000.0, 128, 2);
    EXPECT_LT (relativeError (impulseOutput (stereo, 2, 2048, 128), stereo.getLoadedImpulseResponse()), 1e-5);
}

//==============================================================================
TEST_F (CabinetEngineFiles, WhatPlaysFollowsModeFileAndSettings)
{
    const auto file = wav ("cab", makeResponse (1, 800, 48000.0));
    const double fs = 44100.0;
    const auto synthesised = [fs] (const CabinetSettings& s)
    { return CabinetSimulation::synthesiseImpulseResponse (s, fs); };

    CabinetEngine engine;

    // Before prepare (no device yet) the response that would play is built at 48 kHz, for drawing only:
    // nothing waits for an audio thread.
    engine.setSettings (CabinetSettings { 1, 1, 1, 0.2f, 0.3f });
    EXPECT_TRUE (sameSamples (engine.copyImpulseResponse(),
                              CabinetSimulation::synthesiseImpulseResponse (engine.getSettings(), 48000.0)));
    EXPECT_EQ (engine.getCurrentImpulseResponseSampleRate(), 48000.0);
    engine.setIrMode (true);
    ASSERT_TRUE (engine.loadImpulseResponse (file));
    EXPECT_TRUE (sameSamples (engine.copyImpulseResponse(), engine.getLoadedImpulseResponse()));
    engine.clearImpulseResponse();
    EXPECT_EQ (engine.getNumRebuilds(), 3);
    EXPECT_FALSE (engine.isPrepared());
    EXPECT_FALSE (engine.isResponsePending());

    // The device's rate takes over at prepare.
    engine.prepare (fs, 512, 2);
    EXPECT_EQ (engine.getNumRebuilds(), 4);
    EXPECT_EQ (engine.getCurrentImpulseResponseSampleRate(), fs);

    // IR mode without a file plays the simulation; loading then plays the file at once.
    EXPECT_TRUE (sameSamples (engine.copyImpulseResponse(), synthesised (engine.getSettings())));
    ASSERT_TRUE (engine.loadImpulseResponse (file));
    EXPECT_EQ (engine.getNumRebuilds(), 5);
    EXPECT_TRUE (sameSamples (engine.copyImpulseResponse(), engine.getLoadedImpulseResponse()));

    // Model changes while the file plays are stored only; back in simulation they are used.
    engine.setSettings (CabinetSettings { 3, 4, 2, 0.7f, 0.1f });
    EXPECT_EQ (engine.getNumRebuilds(), 5);
    engine.setIrMode (false);
    EXPECT_EQ (engine.getNumRebuilds(), 6);
    EXPECT_TRUE (sameSamples (engine.copyImpulseResponse(), synthesised (CabinetSettings { 3, 4, 2, 0.7f, 0.1f })));

    // A mic move below 1e-4 rebuilds nothing; one above, or a model change, rebuilds once.
    engine.setSettings (CabinetSettings { 3, 4, 2, 0.70005f, 0.10005f });
    EXPECT_EQ (engine.getNumRebuilds(), 6);
    engine.setSettings (CabinetSettings { 3, 4, 2, 0.7003f, 0.1f });
    EXPECT_EQ (engine.getNumRebuilds(), 7);
    engine.setSettings (CabinetSettings { 3, 4, 5, 0.7003f, 0.1f });
    EXPECT_EQ (engine.getNumRebuilds(), 8);

    // A file loaded in simulation is kept but not played; clearing it then rebuilds nothing.
    ASSERT_TRUE (engine.loadImpulseResponse (file));
    EXPECT_EQ (engine.getNumRebuilds(), 8);
    engine.clearImpulseResponse();
    EXPECT_EQ (engine.getNumRebuilds(), 8);
    EXPECT_FALSE (engine.hasLoadedImpulseResponse());
    EXPECT_EQ (engine.getImpulseResponseFile(), juce::File());
    EXPECT_EQ (engine.getImpulseResponseName(), juce::String());

    // Clearing a playing file falls back to the simulation.
    ASSERT_TRUE (engine.loadImpulseResponse (file));
    engine.setIrMode (true);
    EXPECT_EQ (engine.getNumRebuilds(), 9);
    engine.clearImpulseResponse();
    EXPECT_EQ (engine.getNumRebuilds(), 10);
    EXPECT_TRUE (sameSamples (engine.copyImpulseResponse(), synthesised (engine.getSettings())));
    EXPECT_EQ (engine.getCurrentImpulseResponseSampleRate(), fs);
}

//==============================================================================
TEST (CabinetEngineAudio, DoesNothingBeforePrepare)
{
    CabinetEngine engine;
    juce::AudioBuffer<float> buffer (2, 64);
    for (int i = 0; i < 64; ++i)
        buffer.setSample (0, i, (float) i), buffer.setSample (1, i, -(float) i);

    engine.process (buffer, 64);
    for (int i = 0; i < 64; ++i)
    {
        ASSERT_EQ (buffer.getSample (0, i), (float) i);
        ASSERT_EQ (buffer.getSample (1, i), -(float) i);
    }
}

TEST (CabinetEngineAudio, NewResponsesReachTheAudioThreadWithoutAllocating)
{
    CabinetEngine engine;
    engine.prepare (48000.0, 128, 2);
    EXPECT_FALSE (engine.isResponsePending());

    // The response built by prepare plays at once.
    EXPECT_LT (relativeError (impulseOutput (engine, 2, 2048, 128), engine.copyImpulseResponse()), 1e-5);

    engine.setSettings (CabinetSettings { 2, 5, 3, 0.9f, 0.8f });
    EXPECT_TRUE (engine.isResponsePending());

    // Pick-up, the hand-over to the loader, the switch and the 50 ms fade: all without allocating.
    juce::AudioBuffer<float> buffer (2, 128);
    std::size_t allocations = 0;
    bool switched = false;
    const auto target = engine.copyImpulseResponse();

    for (int block = 0; block < 2000 && ! switched; ++block)
    {
        for (int i = 0; i < 128; ++i)
            buffer.setSample (0, i, i == 0 ? 1.0f : 0.0f), buffer.setSample (1, i, 0.0f);

        {
            AllocationCounter::Scope scope;
            engine.process (buffer, 128);
            allocations += scope.count();
        }

        // Keep going well past the fade once the new response is installed.
        if (block > 200 && ! engine.isResponsePending())
            switched = relativeError (impulseOutput (engine, 2, 2048, 128), target) < 1e-5;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    EXPECT_TRUE (switched);
    EXPECT_EQ (allocations, 0u);
}

TEST (CabinetEngineAudio, StressOfRequestsWhileRenderingEndsOnTheLastOne)
{
    const auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("cabinet-stress-" + juce::Uuid().toString());
    ASSERT_TRUE (folder.createDirectory());

    std::vector<juce::File> files;
    juce::WavAudioFormat format;
    for (int i = 0; i < 3; ++i)
    {
        files.push_back (folder.getChildFile ("ir" + juce::String (i) + ".wav"));
        ASSERT_TRUE (
            writeFile (files.back(), format, 24, 48000.0, makeResponse (1 + i % 2, 4800, 48000.0, (unsigned) i + 10)));
    }

    CabinetEngine engine;
    engine.prepare (48000.0, 128, 2);

    std::atomic<bool> stop{false};
    std::atomic<std::size_t> audioAllocations{0};
    std::atomic<int> blocks{0}, nonFinite{0};

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, 128);
            std::uint32_t noise = 1;
            while (! stop.load())
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 128; ++i)
                        buffer.setSample (c, i,
                                          (float) ((noise = noise * 1664525u + 1013904223u) >> 9) / 8388608.0f - 1.0f);

                AllocationCounter::Scope scope;
                engine.process (buffer, 128);
                audioAllocations += scope.count();

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 128; ++i)
                        if (! std::isfinite (buffer.getSample (c, i)))
                            ++nonFinite;
                ++blocks;
                std::this_thread::sleep_for (std::chrono::microseconds (300));
            }
        });

    std::mt19937 random (42);
    // At least 1.5 s and enough requests and blocks, however loaded the machine is (within a hard limit).
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::milliseconds (1500);
    const auto limit = start + std::chrono::seconds (30);
    int operations = 0;

    while ((std::chrono::steady_clock::now() < end || operations <= 150 || blocks.load() <= 500)
           && std::chrono::steady_clock::now() < limit)
    {
        switch (random() % 5)
        {
            case 0:
                engine.loadImpulseResponse (files[random() % files.size()]);
                break;
            case 1:
                engine.clearImpulseResponse();
                break;
            case 2:
                engine.setIrMode (random() % 2 == 0);
                break;
            case 3:
                engine.setSettings (
                    CabinetSettings { 0, 1, 2, (float) (random() % 1000) / 1000.0f, (float) (random() % 1000) / 1000.0f });
                break;
            default:
                engine.setSettings (
                    CabinetSettings { (int) (random() % 5), (int) (random() % 6), (int) (random() % 6), 0.5f, 0.2f });
                break;
        }
        ++operations;
        std::this_thread::sleep_for (std::chrono::milliseconds (1 + random() % 3));
    }

    // End on a file request made in the middle of the last blocks.
    engine.setIrMode (true);
    engine.loadImpulseResponse (files[1]);
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    stop = true;
    audio.join();

    EXPECT_GT (operations, 150);
    EXPECT_GT (blocks.load(), 500);
    EXPECT_EQ (nonFinite.load(), 0);
    EXPECT_EQ (audioAllocations.load(), 0u);

    const auto last = engine.copyImpulseResponse();
    EXPECT_TRUE (sameSamples (last, engine.getLoadedImpulseResponse()));
    EXPECT_TRUE (becomesPlaying (engine, last, 2, 128));
    EXPECT_FALSE (engine.isResponsePending());

    folder.deleteRecursively();
}
