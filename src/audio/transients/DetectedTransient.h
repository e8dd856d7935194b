#pragma once

// An onset found in a file: where its rise starts and how strong it is (0…1).
struct DetectedTransient {
    double timePosition = 0;
    float strength = 0;

    bool operator==(const DetectedTransient&) const = default;
};
