#pragma once
// Degree/radian conversion factors. Every interface of the program takes angles in degrees;
// these are the two factors all conversions use.

constexpr float kLumDegToRad = 0.017453292f;
constexpr float kLumRadToDeg = 57.295776f;
