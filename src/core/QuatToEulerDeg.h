#pragma once
// Quaternion to Euler angles in single precision (FBX rotation curves, the binary pose stream, the
// solver's Euler output), and the angle unwrapping that keeps successive rotation keys within half
// a turn. Pure functions, any thread.

// Angles in radians about X, Y and Z of R = Rz(Z) Ry(Y) Rx(X) from q = (w, x, y, z), single
// precision: the angle about Y is clamped to +-1.57 when its sine reaches +-1, and near the
// gimbal case (|sin| > 0.9999) X is 0 and Z carries the rest.
void quatToEulerRadians(const float* q, float out[3]);

/// q = (w, x, y, z); out = angles about X, Y and Z in degrees of R = Rz(Z) Ry(Y) Rx(X) (X applied
/// first, FBX rotation order XYZ). Single precision; the angle about Y is clamped to +-1.57 rad
/// when its sine reaches +-1, and near the gimbal case (|sin| > 0.9999) X is 0 and Z carries the
/// rest.
void quatToEulerDeg(const float q[4], float out[3]);

/// The value to key for angle a (degrees) after a key of value last on the same curve: a shifted
/// by whole turns so that it lies within half a turn of last.
float continueAngleDeg(float last, float a);
