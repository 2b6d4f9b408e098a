/*
 * Drives one cabinet slot's panel. Its controls are bound to that slot's parameters at
 * construction. A per-tick refresh compares a snapshot of parameters, the IR label and the
 * engine's rebuild count with the last one, then either repaints everything or repaints only the
 * grille's sweep band. Mouse drags on the front and side drawings write microphone position and
 * distance as host-notified parameter changes. All geometry comes from one 720-wide design scaled
 * by the slot's width, and the same cabinet, driver and ruler helpers serve drawing and
 * hit-testing, so the dragged microphone stays where it is drawn. In IR mode a decibel plot of the
 * response's first 50 ms replaces the drawings.
 */
#include "ui/pages/CabSlot.h"

#include "engine/ParameterLayout.h"
#include "engine/TharnokeProcessor.h"
#include "ui/Theme.h"

#include <cmath>
#include <tuple>

namespace tn::ui
{
namespace
{
    // The controls bind to the parameter by reference, so debug builds assert that the ID exists.
    juce::RangedAudioParameter& parameterOf (TharnokeProcessor& p, const char* id)
    {
        auto* parameter = p.parameters.getParameter (id);
        jassert (parameter != nullptr);
        return *parameter;
    }

    // An index outside 0..1 is clamped, so every index reads slot A's or slot B's IDs; for
    // example, 5 reads slot B's.
    const SlotParameterIds& idsOf (int index)
    {
        return slotParameterIds[(size_t) juce::jlimit (0, 1, index)];
    }

    // Scales a 720-wide design rectangle by s without rounding, for drawing and hit-testing.
    juce::Rectangle<float> design (float x, float y, float w, float h, float s)
    {
        return { x * s, y * s, w * s, h * s };
    }

    // The same rectangle with each coordinate rounded on its own, for child bounds; with s = 0.5,
    // (596, 14, 104, 32) becomes (298, 7, 52, 16).
    juce::Rectangle<int> designInt (float x, float y, float w, float h, float s)
    {
        return { juce::roundToInt (x * s), juce::roundToInt (y * s), juce::roundToInt (w * s), juce::roundToInt (h * s) };
    }
} // namespace

CabSlot::CabSlot (TharnokeProcessor& p, int slotIndex)
    : modeSwitch (parameterOf (p, idsOf (slotIndex).mode), { "SIM", "IR" }),
      speakerSelector (parameterOf (p, idsOf (slotIndex).speaker)),
      cabinetSelector (parameterOf (p, idsOf (slotIndex).cabinet)),
      micSelector (parameterOf (p, idsOf (slotIndex).mic)),
      loadButton ("LOAD IR"),
      clearButton ("CLEAR"),
      processor (p),
      index (slotIndex)
{
    for (auto* c : std::initializer_list<juce::Component*> { &modeSwitch, &speakerSelector, &cabinetSelector,
                                                             &micSelector, &loadButton, &clearButton })
        addAndMakeVisible (c);

    speakerSelector.setTitle ("Speaker");
    cabinetSelector.setTitle ("Enclosure");
    micSelector.setTitle ("Microphone");

    const auto& ids = idsOf (index);
    // The four attachment slots go to setupDial in the order position, distance, level and pan.
    detail::setupDial (micPositionDial, p.parameters, ids.micPos, "MIC POSITION",
                       dialAttachments[0], *this, "centre of the cone = bright, edge = dark");
    detail::setupDial (micDistanceDial, p.parameters, ids.micDist, "MIC DISTANCE",
                       dialAttachments[1], *this, "close = more proximity bass, further = more air");
    detail::setupDial (levelDial, p.parameters, ids.level, "LEVEL",
                       dialAttachments[2], *this, "level of this cab (the IR level in IR mode)");
    detail::setupDial (panDial, p.parameters, ids.pan, "PAN",
                       dialAttachments[3], *this, "keep bass cabs centred unless you want them wide");

    // A mode change swaps the SIM drawings for the IR plot, so the whole slot repaints.
    modeSwitch.onChange = [this] (int) { repaint(); };
    loadButton.onClick = [this] { chooseIR(); };
    clearButton.onClick = [this] { onClearIrClicked(); };

    for (auto* dial : { &micPositionDial, &micDistanceDial, &levelDial, &panDial })
    {
        dial->style = 1;
        dial->repaint();
    }
    panDial.bipolar = true;

    // Slot A's toggle switches the whole cab section (cabOn), while slot B's switches only B
    // (cabBOn), matching isActive.
    enableToggle.setTitle (slot() == 0 ? "Cab section on/off" : "Cab B on/off");
    enableToggle.attach (parameterOf (p, slot() == 0 ? ParamId::cabOn : ParamId::cabBOn));
    enableToggle.onToggle = [this] (bool) { repaint(); };
    addAndMakeVisible (enableToggle);
}

CabSlot::~CabSlot() = default;

//==============================================================================
const CabinetEngine& CabSlot::engine() const
{
    // Indexes the processor's cabinets by the clamped slot, 0 or 1.
    return processor.cabinets[slot()];
}

float CabSlot::rawValue (const char* parameterId) const
{
    // Reads the plain atomic value with relaxed ordering. An unknown ID reads as 0, which isActive
    // treats as off and isSimMode as SIM.
    if (auto* value = processor.parameters.getRawParameterValue (parameterId))
        return value->load (std::memory_order_relaxed);
    return 0.0f;
}

int CabSlot::enclosure() const
{
    // Rounds the raw choice and clamps it to 0..5, the enclosures cabinetLayout knows; for
    // example, 4.6 gives 5.
    return juce::jlimit (0, 5, juce::roundToInt (rawValue (idsOf (index).cabinet)));
}

bool CabSlot::isActive() const
{
    const bool sectionOn = rawValue (ParamId::cabOn) >= 0.5f;
    // Slot A needs only the section switch, while slot B needs both the section switch and its
    // own.
    return slot() == 0 ? sectionOn : sectionOn && rawValue (ParamId::cabBOn) >= 0.5f;
}

juce::String CabSlot::inactiveNotice() const
{
    if (isActive())
        return {};
    // This is reached only when the slot is inactive, so a section that is on means slot B's own
    // switch is off.
    if (rawValue (ParamId::cabOn) >= 0.5f)
        return "SWITCH ON TO BLEND A SECOND CAB";
    return slot() == 0 ? "CAB OFF  //  DIRECT AMP SIGNAL" : "CAB SECTION OFF";
}

bool CabSlot::isSimMode() const
{
    // Mode below 0.5 is the first choice, SIM; a raw value of 1 selects IR.
    return rawValue (idsOf (index).mode) < 0.5f;
}

void CabSlot::setParameterValue (const juce::String& parameterId, float plainValue)
{
    // Converts the plain value to the normalised 0..1 range before notifying the host; an unknown
    // ID is ignored.
    if (auto* parameter = processor.parameters.getParameter (parameterId))
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

//==============================================================================
CabSlot::CabinetLayout CabSlot::cabinetLayout (int enclosureIndex) noexcept
{
    // Enclosures 0 and 2 share the default layout, tall and narrow with two columns of four
    // drivers, and only enclosure 3 has a horn.
    switch (juce::jlimit (0, 5, enclosureIndex))
    {
        case 1: return { 1.0f, 0.84f, 2, 2, false };
        case 3: return { 0.86f, 0.96f, 2, 2, true };
        case 4: return { 0.8f, 0.86f, 1, 1, false };
        case 5: return { 1.62f, 0.6f, 2, 1, false };
        default: return { 0.56f, 0.98f, 2, 4, false };
    }
}

juce::Rectangle<float> CabSlot::getFrontViewArea() const noexcept
{
    return design (20.0f, 64.0f, 420.0f, 316.0f, scale());
}

juce::Rectangle<float> CabSlot::getSideViewArea() const noexcept
{
    return design (456.0f, 64.0f, 244.0f, 316.0f, scale());
}

juce::Rectangle<float> CabSlot::getCabinetBounds() const
{
    const auto s = scale();
    const auto e = enclosure();
    const auto layout = cabinetLayout (e);

    // Sizes the cabinet by height first, then narrows it to 96% of the 420-wide front view if it
    // is too wide. For example, enclosure 5 at s = 1 gives h = 316 × 0.6 = 189.6 and w = 1.62 ×
    // 189.6 ≈ 307.2, which is under 403.2, so it is kept.
    auto h = 316.0f * s * layout.heightFraction;
    auto w = layout.aspect * h;
    if (w > 420.0f * s * 0.96f)
    {
        w = 420.0f * s * 0.96f;
        h = w / layout.aspect;
    }

    // The one-row enclosures stand lower, on the floor line of the taller ones.
    const auto drop = layout.rows == 1 ? 0.08f * 316.0f * s : 0.0f;
    // Centred on the middle of the front view, at 20 + 420 / 2 = 230 and 64 + 316 / 2 = 222 design
    // units.
    return { 230.0f * s - w / 2.0f, 222.0f * s - h / 2.0f + drop, w, h };
}

juce::Rectangle<float> CabSlot::grilleOf (juce::Rectangle<float> c) noexcept
{
    // Insets 7% on each side, 9% at the top and so 5% at the bottom, since 0.09 + 0.86 leaves
    // 0.05.
    return { c.getX() + 0.07f * c.getWidth(), c.getY() + 0.09f * c.getHeight(), 0.86f * c.getWidth(), 0.86f * c.getHeight() };
}

juce::Rectangle<float> CabSlot::driverAreaOf (juce::Rectangle<float> cabinet, const CabinetLayout& layout) noexcept
{
    auto grille = grilleOf (cabinet);
    if (layout.horn)
        grille.removeFromTop (0.2f * grille.getHeight());
    return grille;
}

juce::Rectangle<float> CabSlot::getMicSpeakerBounds() const
{
    const auto layout = cabinetLayout (enclosure());
    const auto area = driverAreaOf (getCabinetBounds(), layout);
    // The driver area is split into columns × rows cells, and the miked speaker is 86% of the
    // smaller cell side; enclosure 4 has a single cell, so its speaker is 86% of the area's
    // smaller side.
    const auto cellW = area.getWidth() / (float) layout.columns;
    const auto cellH = area.getHeight() / (float) layout.rows;
    const auto z = 0.86f * juce::jmin (cellW, cellH);

    // The microphone is on the driver of the first row and the last column.
    const juce::Point<float> centre (area.getX() + ((float) layout.columns - 0.5f) * cellW, area.getY() + 0.5f * cellH);
    return juce::Rectangle<float> (z, z).withCentre (centre);
}

std::pair<float, float> CabSlot::rulerEnds() const
{
    const auto s = scale();
    const auto area = getSideViewArea();
    const auto e = enclosure();
    // Enclosures 0, 2 and 4 take 42% of the side view's width and the others 34%. The zero sits 10
    // units in front of the cabinet and the 30 cm end 12 units inside the view's left edge, so
    // distance grows leftward.
    const auto depth = (e == 0 || e == 2 || e == 4) ? 0.42f : 0.34f;
    return { area.getRight() - depth * area.getWidth() - 10.0f * s, area.getX() + 12.0f * s };
}

//==============================================================================
void CabSlot::chooseIR()
{
    // Opens in the user's documents folder when it exists, otherwise with a default File. The
    // chooser is kept in a member so it lives on while the async dialog is open.
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
    chooser = std::make_unique<juce::FileChooser> ("Load a cabinet IR", documents.isDirectory() ? documents : juce::File(),
                                                   "*.wav;*.aif;*.aiff;*.flac", true);

    // The callback can run after this slot is gone; the SafePointer then yields null and the
    // result is dropped.
    juce::Component::SafePointer<CabSlot> safe (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safe] (const juce::FileChooser& fc)
                          {
                              if (auto* self = safe.getComponent())
                                  self->onImpulseResponseChosen (fc);
                          });
}

void CabSlot::onImpulseResponseChosen (const juce::FileChooser& fc)
{
    const auto file = fc.getResult();
    // A cancelled dialog gives an empty path, so nothing loads, but the slot repaints either way.
    if (file.getFullPathName().isNotEmpty() && file.existsAsFile())
        processor.loadImpulseResponse (slot(), file);
    repaint();
}

void CabSlot::onClearIrClicked()
{
    processor.clearImpulseResponse (slot());
    repaint();
}

void CabSlot::refresh()
{
    const auto& ids = idsOf (index);
    // Whether an IR is loaded is appended as 1 or 0, so switching playback on or off repaints the
    // slot even when the label text is unchanged.
    const bool loaded = engine().isIrMode() && engine().hasLoadedImpulseResponse();
    const auto label = processor.getImpulseResponseLabel (slot()) + (loaded ? "1" : "0");

    const auto micPosition = rawValue (ids.micPos);
    const auto micDistance = rawValue (ids.micDist);
    // Choices are truncated to ints, so only whole-step changes count.
    const auto speaker = (int) rawValue (ids.speaker);
    const auto cabinet = (int) rawValue (ids.cabinet);
    const auto mic = (int) rawValue (ids.mic);
    const auto mode = (int) rawValue (ids.mode);
    // The last-value fields start at -1, so the first refresh always finds a change and repaints.
    const auto active = isActive() ? 1.0f : 0.0f;

    // The engine builds a new response a timer tick after the parameters change; in IR mode the plot shows it.
    const auto rebuilds = engine().getNumRebuilds();
    // New rebuilds only matter outside SIM mode (mode 0), where the plot shows the rebuilt
    // response.
    const bool newResponse = rebuilds != lastRebuilds && mode != 0;
    lastRebuilds = rebuilds;

    const auto previousPhase = sweepPhase;
    // The sweep advances 0.012 per tick and wraps from past 1.15 back to -0.1, a cycle of about
    // 105 ticks.
    sweepPhase += 0.012f;
    if (sweepPhase > 1.15f)
        sweepPhase = -0.1f;

    // Any change in what the slot shows repaints it whole and stores the new snapshot.
    if (label != lastLabel || micPosition != lastMicPosition || micDistance != lastMicDistance || speaker != lastSpeaker
        || cabinet != lastCabinet || mic != lastMic || mode != lastMode || active != lastActive || newResponse)
    {
        lastLabel = label;
        lastMicPosition = micPosition;
        lastMicDistance = micDistance;
        lastSpeaker = speaker;
        lastCabinet = cabinet;
        lastMic = mic;
        lastMode = mode;
        lastActive = active;
        repaint();
    }
    else if (active > 0.0f && mode == 0)
    {
        // Only the grille's light sweep moves: its band before and after this step (the rest of the front view
        // would be drawn again unchanged).
        const auto drivers = driverAreaOf (getCabinetBounds(), cabinetLayout (enclosure()));
        // Each band is clipped to the front view, so these repaints stay inside it.
        const auto frontView = getFrontViewArea().getSmallestIntegerContainer();
        // Repainting the old and the new band erases the sweep where it was and draws it where it
        // is now. Each band runs from 30 units above the phase line to 2 below it, grown by one
        // pixel to cover rounding.
        for (const auto phase : { previousPhase, sweepPhase })
            repaint (juce::Rectangle<float> (drivers.getX(), drivers.getY() + drivers.getHeight() * phase - 30.0f * scale(),
                                             drivers.getWidth(), 32.0f * scale())
                         .getSmallestIntegerContainer()
                         .expanded (1)
                         .getIntersection (frontView));
    }
}

//==============================================================================
void CabSlot::mouseMove (const juce::MouseEvent& e)
{
    // Hover counts only in SIM mode on an active slot, over either drawing. It repaints only when
    // the hover state flips, but the cursor is set on every move.
    const bool over = isSimMode() && isActive()
                      && (getFrontViewArea().contains (e.position) || getSideViewArea().contains (e.position));
    if (over != hovering)
    {
        hovering = over;
        repaint();
    }
    setMouseCursor (hovering ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor);
}

void CabSlot::mouseExit (const juce::MouseEvent&)
{
    if (hovering)
    {
        hovering = false;
        repaint();
    }
}

void CabSlot::mouseDown (const juce::MouseEvent& e)
{
    // dragMode is 0 for none, 1 for the front view (position) and 2 for the side view (distance);
    // it is reset first so a click elsewhere drags nothing.
    dragMode = 0;
    if (! isSimMode() || ! isActive())
        return;

    if (getFrontViewArea().contains (e.position))
        dragMode = 1;
    else if (getSideViewArea().contains (e.position))
        dragMode = 2;

    if (dragMode == 0)
        return;

    // Opens a host gesture for the dragged parameter, which mouseUp closes by making the same
    // choice.
    if (auto* parameter = processor.parameters.getParameter (dragMode == 1 ? idsOf (index).micPos : idsOf (index).micDist))
        parameter->beginChangeGesture();

    // A click moves the microphone at once.
    mouseDrag (e);
}

void CabSlot::mouseDrag (const juce::MouseEvent& e)
{
    if (dragMode == 1)
    {
        const auto b = getMicSpeakerBounds();
        const auto d = e.position.getDistanceFrom (b.getCentre());
        // The inverse of paint's radius r = (pos × 0.01 × 0.78 + 0.11) × half-width, so 11% of the
        // speaker's radius reads 0 and 89% reads 100. For example, a point at 50% of the radius
        // gives (0.5 − 0.11) / 0.78 × 100 = 50.
        const auto position = ((d / (b.getWidth() / 2.0f)) - 0.11f) / 0.78f * 100.0f;
        setParameterValue (idsOf (index).micPos, juce::jlimit (0.0f, 100.0f, position));
    }
    else if (dragMode == 2)
    {
        const auto [x0, x30] = rulerEnds();
        // x0 maps to 0 cm and x30 to 30 cm, clamped to 1..30; then 1..30 cm maps to 0..100, so
        // 15.5 cm gives (15.5 − 1) / 29 × 100 = 50.
        const auto centimetres = juce::jlimit (1.0f, 30.0f, (e.position.x - x0) * 30.0f / (x30 - x0));
        setParameterValue (idsOf (index).micDist, (centimetres - 1.0f) / 29.0f * 100.0f);
    }
    else
    {
        // With no drag in progress, nothing changes and nothing repaints.
        return;
    }
    repaint();
}

void CabSlot::mouseUp (const juce::MouseEvent&)
{
    // dragMode picks the parameter, so the gesture ended here is the one begun in mouseDown.
    if (dragMode == 1 || dragMode == 2)
        if (auto* parameter = processor.parameters.getParameter (dragMode == 1 ? idsOf (index).micPos : idsOf (index).micDist))
            parameter->endChangeGesture();
    dragMode = 0;
}

//==============================================================================
void CabSlot::resized()
{
    const auto s = scale();
    modeSwitch.setBounds (designInt (596.0f, 14.0f, 104.0f, 32.0f, s));
    enableToggle.setBounds (designInt (104.0f, 12.0f, 36.0f, 36.0f, s));

    ChoiceSelector* selectors[] = { &speakerSelector, &cabinetSelector, &micSelector };
    // Selectors sit 233 units apart and dials 104 apart, matching the label columns drawn in paint
    // and paintOverChildren.
    for (int i = 0; i < 3; ++i)
        selectors[i]->setBounds (designInt (20.0f + 233.0f * (float) i, 418.0f, 214.0f, 40.0f, s));

    DialKnob* dials[] = { &micPositionDial, &micDistanceDial, &levelDial, &panDial };
    for (int i = 0; i < 4; ++i)
        dials[i]->setBounds (designInt (40.0f + 104.0f * (float) i, 506.0f, 66.0f, 66.0f, s));

    loadButton.setBounds (designInt (468.0f, 500.0f, 136.0f, 36.0f, s));
    clearButton.setBounds (designInt (612.0f, 500.0f, 88.0f, 36.0f, s));
}

void CabSlot::paint (juce::Graphics& g)
{
    const auto s = scale();
    const bool active = isActive();
    const auto bounds = getLocalBounds().toFloat();

    g.fillAll (juce::Colour (0xff0c0807).withAlpha (0.88f));
    g.setColour (Theme::line.brighter (0.25f));
    g.drawRect (bounds.reduced (0.5f), 1.0f);

    // Corner brackets: an L of two bars inside each corner.
    g.setColour (Theme::accent.withAlpha (active ? 0.8f : 0.3f));
    const auto len = 18.0f * s;
    const auto thick = 2.0f * s;
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();
    // Each tuple gives a corner and the directions its two bars extend; the bottom-right (w, h,
    // false, false) draws bars that end at w and h.
    for (auto [cx, cy, right, down] : { std::tuple<float, float, bool, bool> { 0.0f, 0.0f, true, true },
                                        { w, 0.0f, false, true }, { 0.0f, h, true, false }, { w, h, false, false } })
    {
        g.fillRect (juce::Rectangle<float> (right ? cx : cx - len, down ? cy : cy - thick, len, thick));
        g.fillRect (juce::Rectangle<float> (right ? cx : cx - thick, down ? cy : cy - len, thick, len));
    }

    Theme::glowText (g, slot() == 0 ? "CAB A" : "CAB B", design (20.0f, 12.0f, 90.0f, 36.0f, s),
                     Theme::font (24.0f * s, 3, 0.3f), juce::Justification::centredLeft, Theme::text, Theme::accent,
                     active ? 0.5f : 0.0f, 6.0f * s);

    g.setColour (Theme::dim.withAlpha ((juce::uint8) 0xb2));
    g.setFont (Theme::monoFont (10.0f * s, 0.2f));
    g.drawText (slot() == 0 ? "UNIT TN-C1  //  PRIMARY  //  CAB ON" : "UNIT TN-C2  //  BLEND",
                design (150.0f, 12.0f, 300.0f, 36.0f, s), juce::Justification::centredLeft, false);

    {
        juce::Graphics::ScopedSaveState saved (g);
        // An inactive slot draws its views through a layer at 32% opacity; the saved state keeps
        // this block's changes away from the labels drawn below.
        if (! active)
            g.beginTransparencyLayer (0.32f);

        if (isSimMode())
        {
            drawFrontView (g, getFrontViewArea());
            drawSideView (g, getSideViewArea());

            const auto b = getMicSpeakerBounds();
            // The radius runs from 11% to 89% of the speaker's half-width as position goes from 0
            // to 100. The offsets (0.8, −0.6) form a unit vector, so the microphone sits exactly r
            // from the centre, up and to the right.
            const auto r = (rawValue (idsOf (index).micPos) * 0.01f * 0.78f + 0.11f) * b.getWidth() / 2.0f;
            drawMicrophone (g, { b.getCentreX() + 0.8f * r, b.getCentreY() - 0.6f * r }, 19.0f * s, false);
        }
        else
        {
            drawImpulseResponsePlot (g);
        }

        if (! active)
            g.endTransparencyLayer();
    }

    g.setColour (Theme::dim);
    g.setFont (Theme::font (13.0f * s, 3, 0.2f));
    const char* selectorLabels[] = { "SPEAKER", "ENCLOSURE", "MICROPHONE" };
    for (int i = 0; i < 3; ++i)
        g.drawText (selectorLabels[i], design (20.0f + 233.0f * (float) i, 397.0f, 214.0f, 18.0f, s),
                    juce::Justification::centredLeft, false);
    const char* dialLabels[] = { "POSITION", "DISTANCE", "LEVEL", "PAN" };
    for (int i = 0; i < 4; ++i)
        g.drawText (dialLabels[i], design (13.0f + 104.0f * (float) i, 481.0f, 120.0f, 18.0f, s),
                    juce::Justification::centred, false);
    g.drawText ("IMPULSE RESPONSE", design (468.0f, 477.0f, 232.0f, 18.0f, s), juce::Justification::centredLeft, false);
}

void CabSlot::drawImpulseResponsePlot (juce::Graphics& g)
{
    const auto s = scale();
    // This rectangle spans the front and side views together, from 20 to 700 design units.
    const auto union_ = design (20.0f, 64.0f, 680.0f, 316.0f, s);
    const auto plot = design (40.0f, 104.0f, 640.0f, 236.0f, s);
    // Only the first 50 ms are drawn, so only they are copied (a response may hold two seconds of stereo).
    const auto response = engine().copyImpulseResponse ((int) (engine().getCurrentImpulseResponseSampleRate() * 0.05));

    g.setColour (Theme::line.brighter (0.2f));
    g.drawRect (plot.expanded (10.0f * s), 1.0f);

    // An empty copy skips the curve, so only the frame and labels are drawn.
    if (response.getNumSamples() > 0 && response.getNumChannels() > 0)
    {
        const auto n = response.getNumSamples();
        const auto* samples = response.getReadPointer (0);
        auto peak = 1.0e-9f;
        for (int i = 0; i < n; ++i)
            peak = juce::jmax (peak, std::abs (samples[i]));

        // One point per pixel column, and never fewer than 2 columns.
        auto columns = (int) plot.getWidth();
        if (columns < 3)
            columns = 2;

        juce::Path path;
        for (int i = 0; i < columns; ++i)
        {
            // Column i covers samples from i·n/columns up to (i+1)·n/columns, at least one each.
            // For example, n = 2205 (50 ms at 44.1 kHz) over 640 columns gives 3 or 4 samples per
            // column.
            const auto j = i * n / columns;
            const auto end = juce::jmax (j + 1, (i + 1) * n / columns);
            auto m = 0.0f;
            for (int k = j; k < juce::jmin (end, n); ++k)
                m = juce::jmax (m, std::abs (samples[k]));

            // Each column's peak is shown in dB relative to the overall peak, clamped to −60..0,
            // with 0 at the top and −60 at the bottom. For example, m = peak / 10 gives −20 dB,
            // two thirds of the way up.
            const auto level = m > 0.0f ? juce::jlimit (-60.0f, 0.0f, 20.0f * std::log10 (m / peak)) : -60.0f;
            const juce::Point<float> point (plot.getX() + (float) i, plot.getBottom() - (level + 60.0f) / 60.0f * plot.getHeight());
            if (i == 0)
                path.startNewSubPath (point);
            else
                path.lineTo (point);
        }

        using Stroke = juce::PathStrokeType;
        // A wide faint stroke drawn under a thin full one gives the curve its glow.
        g.setColour (Theme::accent.withAlpha ((juce::uint8) 0x40));
        g.strokePath (path, Stroke (4.0f * s, Stroke::mitered, Stroke::butt));
        g.setColour (Theme::accent);
        g.strokePath (path, Stroke (1.3f * s, Stroke::mitered, Stroke::butt));
    }

    g.setColour (Theme::dim);
    g.setFont (Theme::monoFont (10.0f * s, 0.2f));
    g.drawText ("IMPULSE RESPONSE  -  FIRST 50 MS", juce::Rectangle<float> (plot.getX(), union_.getY() + 6.0f * s, plot.getWidth(), 16.0f * s),
                juce::Justification::centredLeft, false);

    const auto label = processor.getImpulseResponseLabel (slot()).toUpperCase();
    const bool playingFile = engine().isPlayingFile();
    // Labels starting with NOT FOUND show in amber, and when the engine plays no file the text
    // adds that the SIM is used instead.
    g.setColour (label.startsWith ("NOT FOUND") ? Theme::amber : (playingFile ? Theme::text : Theme::dim));
    g.setFont (Theme::monoFont (13.0f * s, 0.1f));
    g.drawText (label + (playingFile ? "" : "  -  USING SIM"),
                juce::Rectangle<float> (plot.getX(), union_.getBottom() - 26.0f * s, plot.getWidth(), 20.0f * s),
                juce::Justification::centred, true);
}

void CabSlot::paintOverChildren (juce::Graphics& g)
{
    const auto s = scale();
    const bool active = isActive();

    g.setFont (Theme::monoFont (12.0f * s, 0.05f));
    DialKnob* dials[] = { &micPositionDial, &micDistanceDial, &levelDial, &panDial };
    for (int i = 0; i < 4; ++i)
    {
        auto* dial = dials[i];
        // A value turns to the highlight colour while its dial is hovered or pressed.
        g.setColour ((dial->hovered || dial->pressed) ? Theme::highlight : (active ? Theme::text : Theme::dim));
        g.drawText (dial->getTextFromValue (dial->getValue()), design (13.0f + 104.0f * (float) i, 576.0f, 120.0f, 18.0f, s),
                    juce::Justification::centred, false);
    }

    const auto label = processor.getImpulseResponseLabel (slot()).toUpperCase();
    // Amber marks a label that was not found, accent a loaded IR, and dim anything else.
    g.setColour (label.startsWith ("NOT FOUND") ? Theme::amber : (engine().hasLoadedImpulseResponse() ? Theme::accent : Theme::dim));
    g.setFont (Theme::monoFont (11.0f * s, 0.05f));
    g.drawText (label, design (468.0f, 546.0f, 232.0f, 18.0f, s), juce::Justification::centredLeft, true);

    // An inactive slot is veiled below its 56-unit header, which keeps the title, toggle and mode
    // switch clear, and a boxed notice says why it is off.
    if (! active)
    {
        g.setColour (juce::Colour (0x8c060403));
        g.fillRect (juce::Rectangle<float> (0.0f, 56.0f * s, (float) getWidth(), (float) getHeight() - 56.0f * s));

        const auto box = design (200.0f, 205.0f, 320.0f, 34.0f, s);
        g.setColour (juce::Colour (0xf00b0706));
        g.fillRect (box);
        g.setColour (Theme::accent.withAlpha ((juce::uint8) 0x99));
        g.drawRect (box, 1.0f);

        g.setColour (Theme::text.withAlpha ((juce::uint8) 0xd9));
        g.setFont (Theme::monoFont (12.0f * s, 0.15f));
        g.drawText (inactiveNotice(), box, juce::Justification::centred, false);
    }
}
} // namespace tn::ui
