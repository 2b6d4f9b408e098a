/*
 * prepareChain sizes every stage for sampleRate, subBlockSize and chainChannels and sets the ramp
 * lengths; resetChain then snaps all stages and ramps to the current parameters.
 * updateChainParameters pushes the parameters and turns switch changes into ramps, and
 * checkVoicing may start a crossfade between the two amp heads. runChain handles one sub-block:
 * the mono input goes through the amp and saturator in chainBuffer, the cabinets write into
 * cabBufferA, and the later layers work on cabBufferA in place. The settings getters scale knob
 * values by 0.1 and percentages by 0.01.
 */
#include "engine/TharnokeProcessor.h"
#include "engine/dsp/Decibels.h"

// The signal chain between the onset detector and the output gain: amp heads with the voicing fade,
// saturator, the two cabinet slots, low split, equaliser, clean sub and smart expander.

namespace
{

// A ramp counts as running while it is above zero or heading up, so a section fading out keeps
// processing until it reaches 0.
bool isActive (const LinearSmoother& ramp) noexcept
{
    return ramp.current > 0.0f || ramp.target > 0.0f;
}

// With snap the ramp jumps straight to the end value; otherwise it moves there over its set
// length.
void setSwitchRamp (LinearSmoother& ramp, bool on, bool snap) noexcept
{
    if (snap)
        ramp.reset (on ? 1.0f : 0.0f);
    else
        ramp.setTarget (on ? 1.0f : 0.0f);
}

// Rounds half away from zero: 1.5 gives 2 and 1.4 gives 1.
int nearestIndex (float value) noexcept
{
    return (int) std::round (value);
}
} // namespace

//==============================================================================
AmpSettings TharnokeProcessor::getAmpSettings() const noexcept
{
    AmpSettings s;
    // Each knob is scaled by 0.1, so a stored 7.5 becomes 0.75.
    s.comp = valueOf (raw.comp) * 0.1f;
    s.drive = valueOf (raw.drive) * 0.1f;
    s.mix = valueOf (raw.mix) * 0.1f;
    s.low = valueOf (raw.low) * 0.1f;
    s.lowMid = valueOf (raw.lowMid) * 0.1f;
    s.highMid = valueOf (raw.highMid) * 0.1f;
    s.treble = valueOf (raw.treble) * 0.1f;
    s.master = valueOf (raw.master) * 0.1f;
    return s;
}

EqSettings TharnokeProcessor::getEqSettings() const noexcept
{
    const auto v = [this] (size_t i) { return valueOf (raw.eq[i]); };
    EqSettings s;
    s.highPassFrequency = v (0);
    s.lowPassFrequency = v (1);
    s.lowShelfFrequency = v (2);
    s.lowShelfGain = v (3);
    s.lowMidFrequency = v (4);
    s.lowMidGain = v (5);
    s.lowMidQ = v (6);
    s.highMidFrequency = v (7);
    s.highMidGain = v (8);
    s.highMidQ = v (9);
    s.highShelfFrequency = v (10);
    s.highShelfGain = v (11);
    return s;
}

SaturationSettings TharnokeProcessor::getSaturationSettings() const noexcept
{
    const auto v = [this] (size_t i) { return valueOf (raw.saturation[i]); };
    SaturationSettings s;
    // Studio bypass turns the saturator off whatever its own switch says; getSubSettings does the
    // same for the sub.
    s.enabled = v (0) >= 0.5f && ! isOn (raw.studioBypass);
    s.type = nearestIndex (v (1));
    // Percentages become fractions, so a stored 40 becomes 0.4.
    s.lowDrive = v (2) * 0.01f;
    s.lowMix = v (3) * 0.01f;
    s.midDrive = v (4) * 0.01f;
    s.midMix = v (5) * 0.01f;
    s.highDrive = v (6) * 0.01f;
    s.highMix = v (7) * 0.01f;
    s.lowCrossover = v (8);
    s.highCrossover = v (9);
    s.outputDb = v (10);
    return s;
}

SubSettings TharnokeProcessor::getSubSettings() const noexcept
{
    SubSettings s;
    s.enabled = isOn (raw.subOn) && ! isOn (raw.studioBypass);
    s.levelDb = valueOf (raw.subLevel);
    s.crossoverHz = valueOf (raw.subXover);
    s.comp = valueOf (raw.subComp) * 0.01f;
    s.phaseInverted = isOn (raw.subPhase);
    return s;
}

CabinetSettings TharnokeProcessor::getCabinetSettings (int slot) const noexcept
{
    const auto& p = raw.slots[(size_t) clampSlot (slot)];
    CabinetSettings s;
    s.speaker = nearestIndex (valueOf (p.speaker));
    s.cabinet = nearestIndex (valueOf (p.cabinet));
    s.mic = nearestIndex (valueOf (p.mic));
    s.micPosition = valueOf (p.micPos) * 0.01f;
    s.micDistance = valueOf (p.micDist) * 0.01f;
    return s;
}

void TharnokeProcessor::pushStudioSettings() noexcept
{
    const auto sub = getSubSettings();
    cleanSub.setParameters (sub);
    // The low split runs only when the sub is enabled, which already requires studio bypass off,
    // and the split switch is on. It shares the sub's crossover.
    lowSplit.setParameters (sub.enabled && isOn (raw.subSplit), sub.crossoverHz);
    saturator.setParameters (getSaturationSettings());
}

//==============================================================================
void TharnokeProcessor::prepareChain()
{
    // Rounded, then held to 0..2: 2.7 rounds to 3 and is held at 2.
    const int voicing = juce::jlimit (0, 2, nearestIndex (valueOf (raw.voicing)));
    for (auto& amp : amps)
    {
        amp.prepare (sampleRate, subBlockSize);
        amp.setVoicing (voicing);
    }
    // A prepare during a fade drops the fade and starts again on amp 0.
    activeAmp = 0;
    voicingFading = false;
    fadePosition = 0;
    fadeLength = LinearSmoother::samplesFor (0.04, sampleRate);

    syncCabinetSettings();
    for (auto& cabinet : cabinets)
        cabinet.prepare (sampleRate, subBlockSize, chainChannels);

    cleanSub.prepare (sampleRate);
    lowSplit.prepare (sampleRate);
    saturator.prepare (sampleRate, subBlockSize);
    postEq.prepare (sampleRate);

    // 30 ms ramps for the cabinet gains and the three on/off switches.
    const int rampLength = LinearSmoother::samplesFor (0.03, sampleRate);
    for (auto& slot : cabGains)
        for (auto& gain : slot)
            gain.setLength (rampLength);
    for (auto* ramp : { &cabBRamp, &ampOnRamp, &cabOnRamp })
        ramp->setLength (rampLength);

    gate.prepare (sampleRate);
    tuner.prepare (sampleRate);
    smartExpander.prepare (sampleRate, subBlockSize);
}

void TharnokeProcessor::resetChain() noexcept
{
    const auto ampSettings = getAmpSettings();
    for (auto& amp : amps)
    {
        amp.setParameters (ampSettings);
        amp.reset();
    }

    for (auto& cabinet : cabinets)
        cabinet.reset();

    gate.setParameters (isOn (raw.gateOn), valueOf (raw.gateThresh));
    gate.reset();

    smartExpander.setParameters (isOn (raw.expanderOn), valueOf (raw.expander) * 0.01f);
    smartExpander.reset();

    pushStudioSettings();
    cleanSub.reset();
    lowSplit.reset();
    saturator.reset();

    postEq.setParameters (isOn (raw.eqOn), getEqSettings());
    postEq.reset();

    // The ramps are snapped to the switch states, so after a reset no fade is heard and the next
    // update sees no change.
    cabBWasOn = isOn (raw.cabBOn);
    setSwitchRamp (cabBRamp, cabBWasOn, true);
    updateCabinetGains (true);
    ampWasOn = isOn (raw.ampOn);
    setSwitchRamp (ampOnRamp, ampWasOn, true);
    cabWasOn = isOn (raw.cabOn);
    setSwitchRamp (cabOnRamp, cabWasOn, true);
}

void TharnokeProcessor::updateCabinetGains (bool snap) noexcept
{
    const std::pair<std::atomic<float>*, std::atomic<float>*> slots[2] = { { raw.slots[0].level, raw.slots[0].pan },
                                                                            { raw.slots[1].level, raw.slots[1].pan } };
    for (size_t s = 0; s < 2; ++s)
    {
        const float level = decibelsToGain (valueOf (slots[s].first));
        // Constant-power pan with theta = (1 + pan/100)·π/4. Pan 0 gives π/4, where cos and sin
        // are both √2/2, so each side is at level; pan 100 gives π/2, left 0 and right √2·level.
        const float theta = (1.0f + valueOf (slots[s].second) * 0.01f) * juce::MathConstants<float>::pi / 4.0f;
        const float targets[2] = { juce::MathConstants<float>::sqrt2 * level * std::cos (theta),
                                    juce::MathConstants<float>::sqrt2 * level * std::sin (theta) };
        for (size_t side = 0; side < 2; ++side)
        {
            if (snap)
                cabGains[s][side].reset (targets[side]);
            else
                cabGains[s][side].setTarget (targets[side]);
        }
    }
}

void TharnokeProcessor::updateChainParameters() noexcept
{
    // Kept so checkVoicing can give the incoming amp the same settings.
    blockAmpSettings = getAmpSettings();
    for (auto& amp : amps)
        amp.setParameters (blockAmpSettings);

    gate.setParameters (isOn (raw.gateOn), valueOf (raw.gateThresh));
    smartExpander.setParameters (isOn (raw.expanderOn), valueOf (raw.expander) * 0.01f);
    pushStudioSettings();
    postEq.setParameters (isOn (raw.eqOn), getEqSettings());

    // Switching a section on from fully off starts it from clean state, so no old tail is heard.
    const bool slotBOn = isOn (raw.cabBOn);
    // A section turned back on while still fading out keeps its state, so the fade simply
    // reverses; only a section whose ramp reached 0 is reset.
    if (slotBOn && ! cabBWasOn && cabBRamp.current <= 0.0f)
        cabinets[1].reset();
    cabBWasOn = slotBOn;
    setSwitchRamp (cabBRamp, slotBOn, false);

    updateCabinetGains (false);

    const bool cabinetsOn = isOn (raw.cabOn);
    if (cabinetsOn && ! cabWasOn && cabOnRamp.current <= 0.0f)
        for (auto& cabinet : cabinets)
            cabinet.reset();
    cabWasOn = cabinetsOn;
    setSwitchRamp (cabOnRamp, cabinetsOn, false);

    const bool ampOn = isOn (raw.ampOn);
    if (ampOn && ! ampWasOn && ampOnRamp.current <= 0.0f)
        for (auto& amp : amps)
            amp.reset();
    ampWasOn = ampOn;
    setSwitchRamp (ampOnRamp, ampOn, false);
}

void TharnokeProcessor::checkVoicing() noexcept
{
    const int voicing = juce::jlimit (0, 2, nearestIndex (valueOf (raw.voicing)));
    const int active = activeAmp.load (std::memory_order_relaxed);
    // No new fade starts while one runs. A voicing changed mid-fade is compared again on a later
    // call, against the amp that has become active.
    if (voicingFading || voicing == amps[active].voicingIndex)
        return;

    auto& incoming = amps[1 - active];
    incoming.setVoicing (voicing);
    incoming.setParameters (blockAmpSettings);
    // The incoming amp starts from a clean state with the new voicing and the block's settings,
    // and runAmp then crossfades into it.
    incoming.reset();
    voicingFading = true;
    fadePosition = 0;
}

void TharnokeProcessor::processGate (int m) noexcept
{
    gate.process (monoBuffer.data(), m);
    gateOpen.store (gate.isOpen(), std::memory_order_relaxed);
}

void TharnokeProcessor::feedTuner (const float* samples, int m) noexcept
{
    tuner.pushSamples (samples, m, tunerOn.load (std::memory_order_relaxed));
}

//==============================================================================
void TharnokeProcessor::runChain (int m) noexcept
{
    // The sub and the expander take the signal from before the amp, because the amp overwrites
    // chainBuffer.
    std::copy_n (monoBuffer.data(), m, subInput.data());
    std::copy_n (monoBuffer.data(), m, expanderInput.data());

    const int active = activeAmp.load (std::memory_order_relaxed);
    // With the amp on, the sub is phase-aligned to the active voicing's input high-pass; with the
    // amp off, 0 is passed.
    cleanSub.setPhaseAlignFrequency (isOn (raw.ampOn) ? amps[active].getVoicing().inputHighPassHz : 0.0f);

    runAmp (m);
    saturator.process (chainBuffer.data(), m);

    for (int i = 0; i < m; ++i)
    {
        const float a = std::abs (chainBuffer[(size_t) i]);
        // A larger sample sets the meter; otherwise it decays toward the sample by meterRelease
        // each sample, so 1.0 over silence becomes 0.999 after one sample.
        ampMeter = a > ampMeter ? a : a + (ampMeter - a) * meterRelease;
    }
    // A non-finite follower is published as 0.
    ampPeak.store (std::isfinite (ampMeter) ? ampMeter : 0.0f, std::memory_order_relaxed);

    runCabinets (m);
    runParallelLayers (m);
}

void TharnokeProcessor::runAmp (int m) noexcept
{
    float* chain = chainBuffer.data();
    const float* mono = monoBuffer.data();

    // With the amp fully off, the dry signal passes and any fade in progress is dropped without
    // switching activeAmp.
    if (! isActive (ampOnRamp))
    {
        std::copy_n (mono, m, chain);
        voicingFading = false;
        return;
    }

    const int active = activeAmp.load (std::memory_order_relaxed);
    amps[active].process (mono, chain, m);

    if (voicingFading)
    {
        amps[1 - active].process (mono, fadeBuffer.data(), m);
        for (int i = 0; i < m; ++i)
        {
            // Equal-power crossfade over fadeLength samples, counted across sub-blocks: at x = 0.5
            // both gains are about 0.707, and at 1 only the incoming amp is heard.
            const float x = juce::jlimit (0.0f, 1.0f, (float) (i + fadePosition) / (float) fadeLength);
            const float theta = x * juce::MathConstants<float>::halfPi;
            chain[i] = std::sin (theta) * fadeBuffer[(size_t) i] + std::cos (theta) * chain[i];
        }
        fadePosition += m;
        if (fadePosition >= fadeLength)
        {
            voicingFading = false;
            // The incoming amp is the one heard from the next sub-block on.
            activeAmp.store (1 - active, std::memory_order_relaxed);
        }
    }

    for (int i = 0; i < m; ++i)
    {
        const float r = ampOnRamp.next();
        // ampOnRamp blends dry into amp output: r = 0 is dry and r = 1 is the amp alone.
        chain[i] = (1.0f - r) * mono[i] + r * chain[i];
    }
}

void TharnokeProcessor::runCabinets (int m) noexcept
{
    const float* chain = chainBuffer.data();
    // Every channel of A gets the mono chain, which is also what passes through when the cabinets
    // are fully off.
    for (int c = 0; c < chainChannels; ++c)
        cabBufferA.copyFrom (c, 0, chain, m);

    if (! isActive (cabOnRamp))
        return;

    cabinets[0].process (cabBufferA, m);

    const bool slotBActive = isActive (cabBRamp);
    if (slotBActive)
    {
        for (int c = 0; c < chainChannels; ++c)
            cabBufferB.copyFrom (c, 0, chain, m);
        cabinets[1].process (cabBufferB, m);
    }

    float* aLeft = cabBufferA.getWritePointer (0);
    float* aRight = chainChannels == 2 ? cabBufferA.getWritePointer (1) : nullptr;
    const float* bLeft = cabBufferB.getReadPointer (0);
    const float* bRight = cabBufferB.getReadPointer (1);

    for (int i = 0; i < m; ++i)
    {
        const float b = cabBRamp.next();
        // Slot B's ramp b sets the blend: with b = 0 slot A is at 1, and with b = 1 both slots are
        // at 0.6.
        const float gA = 1.0f - 0.4f * b;
        const float gB = 0.6f * b;
        const float lA = cabGains[0][0].next(), rA = cabGains[0][1].next();
        const float lB = cabGains[1][0].next(), rB = cabGains[1][1].next();

        if (aRight != nullptr)
        {
            float left = gA * lA * aLeft[i];
            float right = gA * rA * aRight[i];
            if (slotBActive)
            {
                left += gB * lB * bLeft[i];
                right += gB * rB * bRight[i];
            }
            aLeft[i] = left;
            aRight[i] = right;
        }
        else
        {
            // Mono output takes the mean of each slot's two gains; a centred pan makes that equal
            // to the slot level.
            float mono = gA * 0.5f * (lA + rA) * aLeft[i];
            if (slotBActive)
                mono += gB * 0.5f * (lB + rB) * bLeft[i];
            aLeft[i] = mono;
        }
    }

    // While cabOnRamp is below 1, the cabinet result is blended with the unprocessed chain; at 1
    // it is left as it is.
    for (int i = 0; i < m; ++i)
    {
        const float s = cabOnRamp.next();
        if (s < 1.0f)
        {
            aLeft[i] = chain[i] + s * (aLeft[i] - chain[i]);
            if (aRight != nullptr)
                aRight[i] = chain[i] + s * (aRight[i] - chain[i]);
        }
    }
}

void TharnokeProcessor::runParallelLayers (int m) noexcept
{
    float* left = cabBufferA.getWritePointer (0);
    float* right = chainChannels == 2 ? cabBufferA.getWritePointer (1) : nullptr;

    // The low split and equaliser run on the cabinet result in place, before the sub is added, so
    // the sub is not equalised.
    if (lowSplit.isActive())
        lowSplit.process (left, right, m);

    postEq.process (left, right, m);

    if (cleanSub.isActive())
    {
        cleanSub.process (subInput.data(), subOutput.data(), m);
        // Checked again after processing, so the sub's output is added only if the sub is still
        // active after this sub-block.
        if (cleanSub.isActive())
        {
            juce::FloatVectorOperations::add (left, subOutput.data(), m);
            if (right != nullptr)
                juce::FloatVectorOperations::add (right, subOutput.data(), m);
        }
    }
    else
    {
        // An inactive sub gives silence and publishes a meter level of 0.
        std::fill_n (subOutput.data(), m, 0.0f);
        cleanSub.meterLevel.store (0.0f, std::memory_order_relaxed);
    }

    // The expander runs only in stereo; otherwise, or when it is inactive, feedDelayLines receives
    // the same buffers instead.
    if (right != nullptr && smartExpander.isActive())
        smartExpander.process (expanderInput.data(), left, right, m);
    else
        smartExpander.feedDelayLines (expanderInput.data(), left, right, m);
}
