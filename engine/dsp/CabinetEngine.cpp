#include "engine/dsp/CabinetEngine.h"

#include "engine/dsp/CabinetSimulation.h"
#include "engine/dsp/ImpulseResponseReader.h"

#include <algorithm>
#include <cmath>

void CabinetEngine::prepare (double newSampleRate, int newBlockSize, int newNumChannels)
{
    const auto rate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate : 48000.0;
    const auto channels = std::clamp (newNumChannels, 1, 2);

    // Until the first prepare every response (built for drawing at the format held then) went straight to
    // the convolution, so one built for this same format is already the one to play.
    const bool builtForThisFormat = ! prepared && numRebuilds > 0 && rate == sampleRate && channels == numChannels;

    // The audio thread is held off: the response can go to the convolution directly, and anything
    // still waiting in the hand-over is older than what is built here.
    prepared = false;
    handOver.discard();

    sampleRate = rate;
    blockSize = std::max (1, newBlockSize);
    numChannels = channels;

    if (! builtForThisFormat)
        rebuildImpulseResponse();

    // Builds the engine for the new format from the response just kept.
    convolution.prepare (sampleRate, blockSize, numChannels);
    prepared = true;
}

void CabinetEngine::reset() noexcept
{
    convolution.reset();
}

void CabinetEngine::process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (! prepared)
        return;

    // A waiting response stays in the hand-over (where the newest wins) until the loader is free.
    if (convolution.canTakeImpulseResponse())
        handOver.take (
            [this] (ImpulseResponseHandOver::Response& response)
            { convolution.loadImpulseResponse (std::move (response.buffer), response.sampleRate, response.stereo); });

    const int channels = std::min (numChannels, buffer.getNumChannels());
    numSamples = std::min (numSamples, buffer.getNumSamples());

    if (channels <= 0 || numSamples <= 0)
        return;

    convolution.process (buffer.getArrayOfWritePointers(), channels, numSamples);
}

//==============================================================================
bool CabinetEngine::loadImpulseResponse (const juce::File& file)
{
    juce::AudioBuffer<float> response;
    double rate = 0.0;

    if (! ImpulseResponseReader::read (file, response, rate))
        return false;

    CabinetSimulation::normaliseImpulseResponse (response, rate);

    loadedIr = std::move (response);
    loadedIrSampleRate = rate;
    irFile = file;

    if (irMode)
        rebuildImpulseResponse();

    return true;
}

void CabinetEngine::clearImpulseResponse()
{
    const bool wasPlayingFile = isPlayingFile();

    if (loadedIr.getNumChannels() != 0 || loadedIr.getNumSamples() != 0)
        loadedIr.setSize (0, 0);

    irFile = juce::File();

    if (wasPlayingFile)
        rebuildImpulseResponse();
}

void CabinetEngine::setIrMode (bool on)
{
    const bool wasPlayingFile = isPlayingFile();
    irMode = on;

    if (isPlayingFile() != wasPlayingFile)
        rebuildImpulseResponse();
}

void CabinetEngine::setSettings (const CabinetSettings& s)
{
    const bool changed = s.speaker != settings.speaker || s.cabinet != settings.cabinet || s.mic != settings.mic
                         || std::abs (s.micPosition - settings.micPosition) >= 1.0e-4f
                         || std::abs (s.micDistance - settings.micDistance) >= 1.0e-4f;
    if (changed)
        settings = s;

    // The first settings also build the first response, so there is one to draw before any prepare.
    if ((changed && ! isPlayingFile()) || numRebuilds == 0)
        rebuildImpulseResponse();
}

void CabinetEngine::rebuildImpulseResponse()
{
    juce::AudioBuffer<float> response;
    double rate = sampleRate;

    if (isPlayingFile())
    {
        response.makeCopyOf (loadedIr);
        rate = loadedIrSampleRate;

        if (numChannels == 1 && response.getNumChannels() == 2)
        {
            const int n = response.getNumSamples();
            response.addFrom (0, 0, response, 1, 0, n);
            response.applyGain (0, 0, n, 0.5f);
            response.setSize (1, n, true);
        }
    }
    else
    {
        response = CabinetSimulation::synthesiseImpulseResponse (settings, sampleRate);
    }

    {
        const std::lock_guard<std::mutex> lock (irLock);
        currentIr.makeCopyOf (response);
        currentIrSampleRate = rate;
    }

    const bool stereo = response.getNumChannels() == 2 && numChannels == 2;
    handOverResponse (std::move (response), rate, stereo);
    ++numRebuilds;
}

//==============================================================================
juce::AudioBuffer<float> CabinetEngine::copyImpulseResponse (int maxSamples) const
{
    const std::lock_guard<std::mutex> lock (irLock);
    const int n = std::clamp (maxSamples, 0, currentIr.getNumSamples());
    juce::AudioBuffer<float> copy (currentIr.getNumChannels(), n);
    for (int c = 0; c < copy.getNumChannels(); ++c)
        copy.copyFrom (c, 0, currentIr, c, 0, n);
    return copy;
}

double CabinetEngine::getCurrentImpulseResponseSampleRate() const
{
    const std::lock_guard<std::mutex> lock (irLock);
    return currentIrSampleRate;
}

//==============================================================================
void CabinetEngine::handOverResponse (juce::AudioBuffer<float>&& response, double rate, bool stereo)
{
    // Once prepared, only the audio thread may drive the convolution; before that (and inside
    // prepare) nothing processes, so the response goes straight in. Both kinds of response are
    // normalised already.
    if (prepared)
        handOver.post (std::move (response), rate, stereo);
    else
        convolution.setImpulseResponse (std::move (response), rate, stereo);
}
