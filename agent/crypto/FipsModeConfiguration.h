// FipsModeConfiguration: the FIPS mode the agent wants and where that wish comes from (the
// agent's setting, or the action site's masthead when the setting leaves the choice to it).
#pragma once

enum FipsModeConfiguration {
    FipsEnabledBySetting = 0,
    FipsDisabledBySetting = 1,
    FipsEnabledByMasthead = 2,
    FipsDisabledByDefault = 3,
};

// Whether the configuration asks for FIPS mode.
inline bool FipsModeDesired(FipsModeConfiguration configuration) {
    return configuration == FipsEnabledBySetting || configuration == FipsEnabledByMasthead;
}
