#pragma once

#include <vector>

/** One setting of a factory preset, in the parameter's own units: dB, Hz, percent or the knob's scale for
    continuous parameters, the choice index for choices, 1 or 0 for switches. */
struct ParamValue
{
    const char* paramID;
    float value;
};

/** A factory preset as a sparse record: every parameter it does not name stands at its default. */
struct FactoryPreset
{
    const char* category; // the bank, i.e. the preset menu's sub-menu; "" for "Init"
    const char* name;
    std::vector<ParamValue> values;
};

/** The bank compiled into the program: "Init" followed by the eight banks, in menu order.
    Built on first use and never changed afterwards. */
const std::vector<FactoryPreset>& factoryPresets();
