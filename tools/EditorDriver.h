#pragma once

#include "engine/TharnokeProcessor.h"
#include "ui/pages/TharnokeEditor.h"

#include <cmath>

/** Plays a repeating plucked bass note through a prepared processor and ticks an editor as its timer would, so
    meters, the analyser and the atmosphere have something to show. Used by the snapshot tool, the editor
    benchmark and the interface tests. All buffers are sized at construction. */
class EditorDriver
{
public:
    explicit EditorDriver (TharnokeProcessor& p, double rate = 48000.0, int block = 512)
        : processor (p), sampleRate (rate), blockSize (block), buffer (2, block)
    {
        processor.setPlayConfigDetails (2, 2, sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    /** Runs about `samples` samples of the note through the processor in whole blocks. */
    void feed (int samples)
    {
        for (int done = 0; done < samples; done += blockSize)
        {
            fillBlock();
            processor.processBlock (buffer, midi);
        }
    }

    /** The audio of one 33 ms timer period, then the editor's tick. */
    void tick (TharnokeEditor& editor)
    {
        feed ((int) (sampleRate * TharnokeEditor::timerIntervalMs / 1000.0));
        editor.timerCallback();
    }

    /** Every block of the note, pre-filled, so the audio thread path can be run without any allocation. */
    void fillBlock() noexcept
    {
        constexpr double noteHz = 55.0;
        constexpr double noteSeconds = 0.6;
        const auto noteLength = (int) (noteSeconds * sampleRate);

        for (int i = 0; i < blockSize; ++i)
        {
            const auto t = (double) (position % noteLength) / sampleRate;
            const auto envelope = std::exp (-t * 4.0) * 0.45;
            auto v = 0.0;
            for (int h = 1; h <= 6; ++h)
                v += std::sin (juce::MathConstants<double>::twoPi * noteHz * h * t) / (h * h);
            const auto sample = (float) (v * envelope);
            buffer.setSample (0, i, sample);
            buffer.setSample (1, i, sample);
            ++position;
        }
    }

    TharnokeProcessor& processor;
    const double sampleRate;
    const int blockSize;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    long long position = 0;
};

/** Collects the areas its component's children invalidate, in place of a window's repaint list. */
struct RepaintRecorder : juce::CachedComponentImage
{
    explicit RepaintRecorder (juce::Component& c) : owner (c) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return invalidate (owner.getLocalBounds()); }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        regions.add (area);
        return false;
    }
    void releaseResources() override {}

    /** Paints `painted` into `surface` where areas were invalidated, the way a window's repaint does (each area
        cleared, then the component painted clipped to them), and forgets them. */
    void paintPending (juce::Component& painted, juce::Image& surface, bool ignoreAlphaLevel)
    {
        auto pending = regions;
        regions.clear();
        pending.clipTo (owner.getLocalArea (&painted, painted.getLocalBounds()));
        if (pending.isEmpty())
            return;

        for (const auto& r : pending)
            surface.clear (r);
        juce::Graphics g (surface);
        g.reduceClipRegion (pending);
        painted.paintEntireComponent (g, ignoreAlphaLevel);
    }

    juce::Component& owner;
    juce::RectangleList<int> regions;
};

/** An editor in a stand-in window that paints what was invalidated into an image of the window's size, the way a
    window's repaint does (each invalidated region cleared, then the editor painted clipped to them). No display is
    needed, and nothing is painted that the editor did not invalidate. */
class PaintedWindow
{
public:
    explicit PaintedWindow (TharnokeEditor& e) : editor (e)
    {
        editor.setVisible (true);
        window.setSize (editor.getWidth(), editor.getHeight());
        window.addAndMakeVisible (editor);
        window.setVisible (true);
        recorder = new RepaintRecorder (window);
        window.setCachedComponentImage (recorder); // owned by the window
        surface = juce::Image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    }

    ~PaintedWindow() { window.removeChildComponent (&editor); }

    /** Paints the collected regions and forgets them. */
    void paintPending() { recorder->paintPending (editor, surface, true); }

    /** The regions invalidated since the last paint. */
    const juce::RectangleList<int>& pending() const noexcept { return recorder->regions; }

    TharnokeEditor& editor;
    juce::Component window;
    juce::Image surface;

private:
    RepaintRecorder* recorder = nullptr;
};

