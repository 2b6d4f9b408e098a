#pragma once

/** What a cabinet slot simulates when it plays no loaded file. The indices address the speaker,
    enclosure and microphone name lists of the parameter layout; position and distance are 0..1
    (0 at the centre of the cone / nearest, 1 at its edge / farthest). */
struct CabinetSettings
{
    int speaker = 0;
    int cabinet = 0;
    int mic = 0;
    float micPosition = 0.5f;
    float micDistance = 0.1f;
};
