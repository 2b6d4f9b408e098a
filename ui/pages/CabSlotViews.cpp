// The cabinet slot's technical drawings in SIM mode: the cabinet from the front with its drivers and the
// microphone's radius, from the side with a centimetre ruler, and the microphone itself.

#include "ui/pages/CabSlot.h"

#include "engine/ParameterLayout.h"
#include "engine/TharnokeProcessor.h"
#include "ui/Theme.h"

#include <cmath>

namespace tn::ui
{
namespace
{
    using Stroke = juce::PathStrokeType;

    void strokePath (juce::Graphics& g, const juce::Path& path, float width)
    {
        g.strokePath (path, Stroke (width, Stroke::mitered, Stroke::butt));
    }

    void ring (juce::Graphics& g, juce::Rectangle<float> circle, float width)
    {
        juce::Path p;
        p.addEllipse (circle);
        strokePath (g, p, width);
    }

    void line (juce::Graphics& g, float x1, float y1, float x2, float y2, float width)
    {
        juce::Path p;
        p.startNewSubPath (x1, y1);
        p.lineTo (x2, y2);
        strokePath (g, p, width);
    }

    const juce::Colour micLine (0xfff0e4d8);

    // Speakers with a ribbed (spoked) cone.
    bool hasSpokes (int speaker) noexcept { return speaker == 0 || speaker == 4; }
} // namespace

// Draws the cabinet's front view in four layers. First come the glow, the floor shadow and the
// octagonal body with its grille. Next are the optional horn, the handle and the vent. Then the
// driver area gets its scanlines and the moving sweep. Last, one driver is drawn per layout cell,
// with the model caption underneath. Every length is a fraction of the cabinet bounds or a
// multiple of the scale factor s.
void CabSlot::drawFrontView (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto s = scale();
    const auto& ids = slotParameterIds[(size_t) slot()];
    const auto encl = enclosure();
    const auto layout = cabinetLayout (encl);
    // The raw speaker value is rounded and clamped to 0..4, so speakerChoices()[speaker] below
    // stays in range; a raw 4.6 rounds to 5 and is clamped to 4.
    const auto speaker = juce::jlimit (0, 4, juce::roundToInt (rawValue (ids.speaker)));
    const auto cab = getCabinetBounds();
    const auto x = cab.getX(), y = cab.getY(), w = cab.getWidth(), h = cab.getHeight();
    const auto centre = cab.getCentre();
    const auto& accent = Theme::accent;

    // The glow is painted before the body so that the body covers its centre and only a halo
    // remains around the edges.
    Theme::drawRadialGlow (g, centre, 0.75f * w, accent, 0.07f);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
    // The shadow is 1.1w wide and 0.08h tall, centred at 1.02h, so it spans 0.98h to 1.06h; the
    // body drawn next hides its upper part and only the strip under the bottom edge shows.
    g.fillEllipse (juce::Rectangle<float> (1.1f * w, 0.08f * h).withCentre ({ centre.x, y + 1.02f * h }));

    // Body: the front with its corners cut off.
    const auto d = 0.06f * juce::jmin (w, h);
    // Each corner is cut by d, which is 6% of the shorter side: a 300 x 200 cabinet gets d = 12.
    juce::Path body;
    body.startNewSubPath (x + d, y);
    body.lineTo (x + w - d, y);
    body.lineTo (x + w, y + d);
    body.lineTo (x + w, y + h - d);
    body.lineTo (x + w - d, y + h);
    body.lineTo (x + d, y + h);
    body.lineTo (x, y + h - d);
    body.lineTo (x, y + d);
    body.closeSubPath();
    g.setColour (juce::Colour (0xff120c0a));
    g.fillPath (body);
    g.setColour (accent.withAlpha ((juce::uint8) 0x2e));
    // The wide faint stroke goes first and the narrow bright stroke on top of it, which leaves a
    // soft halo around a sharp outline.
    strokePath (g, body, 5.0f * s);
    g.setColour (accent.withAlpha ((juce::uint8) 0xe6));
    strokePath (g, body, 1.6f * s);

    const auto grille = grilleOf (cab);
    g.setColour (accent.withAlpha ((juce::uint8) 0x73));
    g.drawRect (grille, 1.0f * s);

    // The horn plate sits in the top 20% band of the grille. It is 42% of the grille's width and
    // 62% of the band's height, with a recessed inner outline and a short vertical slot from 30%
    // to 70% of its height.
    if (layout.horn)
    {
        const auto band = grille.withHeight (0.2f * grille.getHeight());
        const auto outer = juce::Rectangle<float> (0.42f * grille.getWidth(), 0.62f * band.getHeight()).withCentre (band.getCentre());
        g.setColour (juce::Colour (0xff0a0807));
        g.fillRoundedRectangle (outer, 0.25f * outer.getHeight());
        g.setColour (accent.withAlpha (0.75f));
        g.drawRoundedRectangle (outer, 0.25f * outer.getHeight(), 1.3f * s);

        const auto inner = outer.reduced (0.12f * outer.getWidth(), 0.22f * outer.getHeight());
        g.setColour (accent.withAlpha (0.35f));
        g.drawRoundedRectangle (inner, 0.15f * outer.getHeight(), 1.0f * s);
        line (g, outer.getCentreX(), outer.getY() + 0.3f * outer.getHeight(), outer.getCentreX(),
              outer.getY() + 0.7f * outer.getHeight(), 1.0f * s);
    }

    // Handle plate on the top edge.
    const auto handle = juce::Rectangle<float> (0.22f * w, 9.0f * s).withCentre ({ centre.x, y - 3.0f * s });
    // The plate is 9s tall, centred 3s above the top edge, so it spans y - 7.5s to y + 1.5s; its
    // background fill covers the body's outline where they overlap.
    g.setColour (Theme::background);
    g.fillRect (handle);
    g.setColour (accent.withAlpha ((juce::uint8) 0xb2));
    g.drawRect (handle, 1.2f * s);

    // Vent hatch in the top right corner.
    {
        // The vent strip runs from 0.84w to 0.93w and is m = 3.5% of h tall. Slashes are spaced
        // 1.2m apart and start one m left of the strip so that its left edge is also covered. The
        // clip trims each slash, and the saved state restores the clip when the block ends.
        const auto m = 0.035f * h;
        const auto top = y + 0.012f * h;
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (juce::Rectangle<float> (x + 0.84f * w, top, 0.09f * w, m).toNearestInt());
        g.setColour (Theme::text.withAlpha ((juce::uint8) 0x73));
        for (auto u = x + 0.84f * w - m; u < x + 0.93f * w; u += 1.2f * m)
            line (g, u, top + m, u + m, top, 0.45f * m);
    }

    const auto drivers = driverAreaOf (cab, layout);
    {
        juce::Graphics::ScopedSaveState saved (g);
        // Clipping to the driver area keeps both the scanlines and the sweep band inside the
        // grille opening.
        g.reduceClipRegion (drivers.toNearestInt());

        // The scanlines are 1-pixel rows spaced 4s apart, at a very low alpha.
        g.setColour (accent.withAlpha ((juce::uint8) 0x0d));
        for (auto ty = drivers.getY(); ty < drivers.getBottom(); ty += 4.0f * s)
            g.fillRect (drivers.getX(), ty, drivers.getWidth(), 1.0f);

        // A faint line of light running down the grille.
        const auto y1 = drivers.getY() + drivers.getHeight() * sweepPhase - 30.0f * s;
        // The band runs from 30s above to 2s below the point at sweepPhase of the driver height.
        // It is transparent at both ends and brightest at 90% of the way down. The fill rectangle
        // is 32s tall, so it ends exactly at y2.
        const auto y2 = drivers.getY() + drivers.getHeight() * sweepPhase + 2.0f * s;
        juce::ColourGradient sweep (accent.withAlpha (0.0f), 0.0f, y1, accent.withAlpha (0.0f), 0.0f, y2, false);
        // An inactive slot still fills the band, but with alpha 0, so nothing shows.
        sweep.addColour (0.9, accent.withAlpha ((juce::uint8) (isActive() ? 31 : 0)));
        g.setGradientFill (sweep);
        g.fillRect (juce::Rectangle<float> (drivers.getX(), y1, drivers.getWidth(), 32.0f * s));
    }

    g.setColour (accent.withAlpha ((juce::uint8) 0xd9));
    g.setFont (Theme::monoFont (10.0f * s, 0.5f));
    g.drawText ("KAVREN", juce::Rectangle<float> (x, y + 0.005f * h, w, 0.07f * h), juce::Justification::centred, false);

    // Each driver has diameter z, which is 86% of the smaller cell side; a 200 x 100 area with 2
    // columns and 1 row gives 100 x 100 cells and z = 86.
    const auto cellW = drivers.getWidth() / (float) layout.columns;
    const auto cellH = drivers.getHeight() / (float) layout.rows;
    const auto z = 0.86f * juce::jmin (cellW, cellH);
    // A driver is drawn as miked when its cell centre lies within one pixel of the centre of the
    // mic speaker bounds. That driver gets full intensity; every other driver gets 0.5.
    const auto miked = getMicSpeakerBounds().getCentre();
    for (int row = 0; row < layout.rows; ++row)
        for (int column = 0; column < layout.columns; ++column)
        {
            const juce::Point<float> c (drivers.getX() + ((float) column + 0.5f) * cellW,
                                        drivers.getY() + ((float) row + 0.5f) * cellH);
            const bool isMiked = c.getDistanceFrom (miked) <= 1.0f;
            drawDriver (g, juce::Rectangle<float> (z, z).withCentre (c), isMiked ? 1.0f : 0.5f, isMiked, z);
        }

    // The caption reads "speaker / cabinet" with " / HORN" added for horn layouts. The speaker
    // index is the clamped one from above, while encl indexes cabinetChoices() as it stands.
    auto modelLine = speakerChoices()[speaker] + "  /  " + cabinetChoices()[encl];
    if (layout.horn)
        modelLine << "  /  HORN";
    const auto font = Theme::monoFont (10.5f * s, 0.18f);
    // The caption strip starts 4s above the bottom of area and is 18s tall, so most of it lies
    // below that edge.
    const juce::Rectangle<float> lineArea (area.getX(), area.getBottom() - 4.0f * s, area.getWidth(), 18.0f * s);

    // The low one-row cabinets reach down to this line: a dark backing keeps the names legible over them.
    g.setColour (juce::Colour (0xff0c0807).withAlpha (0.85f));
    // The backing is the measured text width plus 12s of padding and 14s tall, centred on the
    // strip, so its width follows the caption.
    g.fillRect (lineArea.withSizeKeepingCentre (font.getStringWidthFloat (modelLine) + 12.0f * s, 14.0f * s));
    g.setColour (Theme::dim);
    g.setFont (font);
    g.drawText (modelLine, lineArea, juce::Justification::centred, false);
}

// Paints one driver inside the square driver, with z as its diameter. Every alpha is multiplied by
// k, so unmiked drivers (k = 0.5) draw at half strength. The layers are the radial cone fill, the
// outer and inner rings, spokes for some speakers, and the dust-cap ring. The miked driver also
// gets the mic-radius circle. The speaker index is read again with the same clamp as
// drawFrontView.
void CabSlot::drawDriver (juce::Graphics& g, juce::Rectangle<float> driver, float k, bool miked, float z)
{
    const auto s = scale();
    const auto c = driver.getCentre();
    const auto& accent = Theme::accent;
    const auto speaker = juce::jlimit (0, 4, juce::roundToInt (rawValue (slotParameterIds[(size_t) slot()].speaker)));

    // The radial gradient runs from the centre out to radius z/2. The extra stops at 0.82 and 0.9
    // of that radius put a band of another shade close to the rim.
    juce::ColourGradient cone (juce::Colour (0xff22140e), c.x, c.y, juce::Colour (0xff080504), c.x + z / 2.0f, c.y, true);
    cone.addColour (0.82, juce::Colour (0xff120a07));
    cone.addColour (0.9, juce::Colour (0xff2a1a12));
    g.setGradientFill (cone);
    g.fillEllipse (driver);

    g.setColour (accent.withAlpha (0.75f * k));
    ring (g, driver, 1.4f * s);

    g.setColour (accent.withAlpha (0.32f * k));
    // The concentric rings are inset by 0.06, 0.135, 0.21 and 0.285 of z; with z = 86 that is
    // about 5.2, 11.6, 18.1 and 24.5 pixels.
    ring (g, driver.reduced (0.06f * z), 1.0f * s);
    for (auto inset : { 0.135f, 0.21f, 0.285f })
        ring (g, driver.reduced (inset * z), 0.6f * s);

    // Six radial lines, 60 degrees apart, run from 0.12z to 0.44z out from the centre. Because dir
    // is (sin a, -cos a) in y-down screen space, the first line points straight up.
    if (hasSpokes (speaker))
    {
        g.setColour (accent.withAlpha (0.25f * k));
        for (int i = 0; i < 6; ++i)
        {
            const auto a = juce::degreesToRadians (60.0f * (float) i);
            const juce::Point<float> dir (std::sin (a), -std::cos (a));
            line (g, c.x + dir.x * 0.12f * z, c.y + dir.y * 0.12f * z, c.x + dir.x * 0.44f * z, c.y + dir.y * 0.44f * z, 0.7f * s);
        }
    }

    g.setColour (accent.withAlpha (0.85f * k));
    // An inset of 0.39z on each side leaves a dust cap 0.22z across.
    ring (g, driver.reduced (0.39f * z), 1.2f * s);

    if (miked)
    {
        const auto position = rawValue (slotParameterIds[(size_t) slot()].micPos);
        // The radius grows linearly with micPos. A raw value of 0 gives 0.055z and a raw value of
        // 100 gives 0.445z, just inside the outer rim at 0.5z.
        const auto r = (position * 0.0078f + 0.11f) * z / 2.0f;
        g.setColour (Theme::highlight.withAlpha ((juce::uint8) 0x40));
        ring (g, juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (c), 2.0f * s);
    }
}

// Draws the side elevation. The cabinet sits against the right edge with its front face on the
// left. A centimetre ruler runs leftwards from the face, and the microphone and a leader line are
// placed along it from micDist.
void CabSlot::drawSideView (juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto s = scale();
    const auto encl = enclosure();
    // Enclosures 0, 2 and 4 are drawn deeper (42% of the area width), all others 34%.
    const auto e = (encl == 0 || encl == 2 || encl == 4) ? 0.42f : 0.34f;
    const auto ax = area.getX(), ay = area.getY(), aw = area.getWidth(), ah = area.getHeight();
    const auto l = e * aw;
    const auto t = ay + 0.12f * ah;
    const auto h = 0.62f * ah;
    const auto xf = ax + aw - l - 6.0f * s;
    const auto& accent = Theme::accent;

    g.setColour (juce::Colour (0xff120c0a));
    g.fillRect (juce::Rectangle<float> (xf, t, l, h));
    g.setColour (accent.withAlpha (0.85f));
    // The left edge at xf is the front baffle, which is why it is drawn thicker (2s) than the
    // other three edges (1.2s).
    line (g, xf, t, xf, t + h, 2.0f * s);
    line (g, xf, t, xf + l, t, 1.2f * s);
    line (g, xf, t + h, xf + l, t + h, 1.2f * s);
    line (g, xf + l, t, xf + l, t + h, 1.2f * s);

    g.setColour (accent.withAlpha ((juce::uint8) 0x73));
    // The cone narrows from the baffle to 0.42l, where a magnet block 0.14l deep is drawn behind
    // it.
    juce::Path cone;
    cone.startNewSubPath (xf + 3.0f * s, t + 0.08f * h);
    cone.lineTo (xf + 0.42f * l, t + 0.24f * h);
    cone.lineTo (xf + 0.42f * l, t + 0.36f * h);
    cone.lineTo (xf + 3.0f * s, t + 0.52f * h);
    strokePath (g, cone, 1.0f * s);
    g.drawRect (juce::Rectangle<float> (xf + 0.42f * l, t + 0.24f * h, 0.14f * l, 0.12f * h), 1.0f * s);

    // Ruler from the cabinet's front (1 cm at the face) out to 30 cm.
    const auto x0 = xf - 4.0f * s;
    // The ruler runs right to left: 0 cm sits 4s left of the baffle and 30 cm sits 12s inside the
    // area's left edge.
    const auto x30 = ax + 12.0f * s;
    const auto lineY = t + h + 26.0f * s;
    g.setColour (Theme::dim.withAlpha ((juce::uint8) 0x99));
    line (g, x30, lineY, x0, lineY, 1.0f * s);
    g.setFont (Theme::monoFont (9.5f * s, 0.1f));
    for (int k = 0; k <= 30; k += 5)
    {
        // Ticks fall every 5 cm. The 0, 10, 20 and 30 cm ticks are major: they are 5s instead of
        // 3s tall and carry a label.
        const auto tx = x0 + (float) k / 30.0f * (x30 - x0);
        const bool major = k % 10 == 0;
        line (g, tx, lineY, tx, lineY - (major ? 5.0f : 3.0f) * s, 1.0f * s);
        if (major)
            g.drawText (juce::String (k), juce::Rectangle<float> (tx - 15.0f * s, lineY + 4.0f * s, 30.0f * s, 14.0f * s),
                        juce::Justification::centred, false);
    }
    // The unit label sits above the ruler's far (30 cm) end.
    g.drawText ("CM", juce::Rectangle<float> (x30 - 19.0f * s, lineY - 19.0f * s, 30.0f * s, 14.0f * s),
                juce::Justification::centredLeft, false);

    const auto distance = rawValue (slotParameterIds[(size_t) slot()].micDist);
    // The mark is placed at (distance * 0.29 + 1) cm: a raw 0 gives 1 cm at the face and a raw 100
    // gives 30 cm. A raw 50 gives 15.5 cm, which is 15.5/30, about 0.52, of the way along the
    // ruler.
    const auto xm = x0 + (distance * 0.29f + 1.0f) / 30.0f * (x30 - x0);
    {
        // The microphone never draws over the cabinet's side.
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (area.withRight (xf + 2.0f * s).getSmallestIntegerContainer());
        // The side-on head is centred 5.2s left of the mark and at 30% of the cabinet's height,
        // with a size of 13s.
        drawMicrophone (g, { xm - 5.2f * s, t + 0.3f * h }, 13.0f * s, true);
    }

    g.setColour (Theme::highlight.withAlpha ((juce::uint8) 0xcc));
    // The leader is drawn after the clip is restored. It drops from 13s below the head's centre to
    // the ruler, linking the microphone to its reading.
    line (g, xm, t + 0.3f * h + 13.0f * s, xm, lineY, 0.8f * s);

    g.setColour (Theme::dim);
    g.setFont (Theme::monoFont (10.0f * s, 0.25f));
    g.drawText ("SIDE VIEW", juce::Rectangle<float> (ax, ay, aw, 16.0f * s), juce::Justification::centredRight, false);
}

// Draws the microphone at p with size x, either side-on or front-on. Models 1, 2 and 3 have a
// smaller head and body. Model 3 has a rectangular head, model 1 a longer body, and model 5 an
// extra inner glow. The outer glow is doubled while the pointer hovers or any drag mode is set.
void CabSlot::drawMicrophone (juce::Graphics& g, juce::Point<float> p, float x, bool sideOn)
{
    const auto s = scale();
    const auto model = juce::roundToInt (rawValue (slotParameterIds[(size_t) slot()].mic));
    const bool small = model == 1 || model == 2 || model == 3;
    const bool ribbon = model == 3;

    Theme::drawRadialGlow (g, p, 1.6f * x, Theme::accent, (hovering || dragMode != 0) ? 0.4f : 0.2f);

    // The body extends leftwards from the head's centre and is 3x long, or 3.6x for model 1. The
    // head is filled after the body, so it covers the body's right end. The cable leaves the left
    // end and curves down and away. The side-on branch returns early.
    if (sideOn)
    {
        const auto length = (model == 1 ? 3.6f : 3.0f) * x;
        const auto bodyHeight = (small ? 0.55f : 0.9f) * x;
        const juce::Rectangle<float> bodyRect (p.x - length, p.y - bodyHeight / 2.0f, length, bodyHeight);
        g.setColour (Theme::background.withAlpha ((juce::uint8) 0xe6));
        g.fillRect (bodyRect);
        g.setColour (juce::Colour (0xe6f0e4d8));
        g.drawRect (bodyRect, 1.4f * s);

        const auto headW = (small ? 0.8f : 1.0f) * x;
        const auto headH = (small ? 0.8f : 1.1f) * x;
        juce::Path head;
        const auto headRect = juce::Rectangle<float> (headW, headH).withCentre (p);
        if (ribbon)
            head.addRectangle (headRect);
        else
            head.addEllipse (headRect);
        g.setColour (Theme::background);
        g.fillPath (head);
        g.setColour (micLine);
        strokePath (g, head, 1.4f * s);

        const juce::Point<float> end (p.x - length, p.y);
        juce::Path cable;
        cable.startNewSubPath (end);
        cable.cubicTo (end + juce::Point<float> (-1.5f * x, 0.0f), end + juce::Point<float> (-0.5f * x, 3.0f * x),
                       end + juce::Point<float> (-2.4f * x, 4.0f * x));
        g.setColour (juce::Colour (0x66f0e4d8));
        strokePath (g, cable, 1.0f * s);
        return;
    }

    // The front-on head size c is 0.5x for the ribbon model, 0.42x for small models and 0.62x
    // otherwise.
    const auto c = ribbon ? 0.5f * x : (small ? 0.42f : 0.62f) * x;
    juce::Path head;
    if (ribbon)
        head.addRectangle (juce::Rectangle<float> (0.65f * x, 1.1f * x).withCentre (p));
    else
        head.addEllipse (juce::Rectangle<float> (2.0f * c, 2.0f * c).withCentre (p));

    // The body reaches down and to the right from the head.
    const auto bodyWidth = (small ? 1.25f : 1.5f) * c;
    const auto bodyLength = (model == 1 ? 4.2f : 3.6f) * x;
    // The body leans 0.62 rad from vertical, which gives dir of about (0.58, 0.81), down and to
    // the right in screen space. across is the perpendicular unit vector used to offset the two
    // long sides.
    const juce::Point<float> dir (std::sin (0.62f), std::cos (0.62f));
    const juce::Point<float> across (dir.y, -dir.x);
    const auto half = across * (bodyWidth / 2.0f);
    // For example, with x = 13 and model 0: c = 8.06, the body is 12.09 wide and 46.8 long, and
    // far is about p + (27.2, 38.1).
    const auto far = p + dir * bodyLength;
    juce::Path body;
    body.startNewSubPath (p + half);
    body.lineTo (far + half);
    body.lineTo (far - half);
    body.lineTo (p - half);
    body.closeSubPath();
    g.setColour (juce::Colour (0xff140c09));
    g.fillPath (body);
    g.setColour (juce::Colour (0xccf0e4d8));
    strokePath (g, body, 1.4f * s);

    juce::Path cable;
    cable.startNewSubPath (far);
    cable.cubicTo (far + juce::Point<float> (1.2f * x, 0.4f * x), far + juce::Point<float> (0.6f * x, 2.2f * x),
                   far + juce::Point<float> (2.2f * x, 3.0f * x));
    g.setColour (juce::Colour (0x59f0e4d8));
    strokePath (g, cable, 1.2f * s);

    // The head is filled and outlined after the body and cable, so it sits on top of the body's
    // upper end.
    g.setColour (Theme::background.withAlpha ((juce::uint8) 0xeb));
    g.fillPath (head);
    g.setColour (micLine);
    strokePath (g, head, 1.4f * s);

    g.setColour (juce::Colour (0x59f0e4d8));
    // The ribbon head gets five horizontal lines spaced 0.35c apart. Other heads get a 5 x 5
    // grille of lines spaced 0.33c apart that span plus or minus 0.8c.
    if (ribbon)
    {
        for (int i = -2; i <= 2; ++i)
            line (g, p.x - 0.45f * c, p.y + (float) i * 0.35f * c, p.x + 0.45f * c, p.y + (float) i * 0.35f * c, 0.8f * s);
    }
    else
    {
        for (int i = -2; i <= 2; ++i)
        {
            line (g, p.x + (float) i * 0.33f * c, p.y - 0.8f * c, p.x + (float) i * 0.33f * c, p.y + 0.8f * c, 0.6f * s);
            line (g, p.x - 0.8f * c, p.y + (float) i * 0.33f * c, p.x + 0.8f * c, p.y + (float) i * 0.33f * c, 0.6f * s);
        }
        if (model == 5)
            Theme::drawRadialGlow (g, p, 1.2f * c, Theme::accent, 0.5f);
    }

    g.setColour (Theme::highlight);
    // A 3s dot marks the exact point p, drawn last so that it sits above everything else.
    g.fillEllipse (juce::Rectangle<float> (3.0f * s, 3.0f * s).withCentre (p));
}
} // namespace tn::ui
