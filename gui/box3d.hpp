// The 3D Box: a panel that turns, moves and sizes the 3D view. Each button
// changes one view setting, stores it at once and draws the outline of a
// small cube in the new view; "Refresh" redraws the real 3D display.
#pragma once

struct Box3DState {
    int slot = 0;   // the 3D window
    float alpha = 0, beta = 0, gamma = 0;   // degrees
    float scale3d = 0.5f, znot = 100.0f;
    float offset_x = 0.3f, offset_y = 0.3f, offset_z = 0.3f;
    float cx = 20.0f, cy = 20.0f, cz = 20.0f;
    float scale_at_open = 0.5f;
};

// The panel's buttons, the scale and Refresh aside.
enum class Box3DButton {
    up, down, left, right,
    size_minus, size_plus, size_reset,
    f1f2, f1f3, f2f3, f123,
    alpha_minus10, alpha_minus1, alpha_plus1, alpha_plus10,
    beta_minus10, beta_minus1, beta_plus1, beta_plus10,
    gamma_minus10, gamma_minus1, gamma_plus1, gamma_plus10,
};

// The view settings of View3DParams and the plot box's cx, cy.
void view3d_get_params(float& alpha, float& beta, float& gamma, float& scale3d, float& znot, float& offset_x,
                       float& offset_y, float& offset_z, float& cx, float& cy, float& cz);
// Stores them, loads the projection and draws the cube outline in slot.
void view3d_set_params(int slot, float alpha, float beta, float gamma, float scale3d, float znot, float offset_x,
                       float offset_y, float offset_z, float cx, float cy, float cz);

// The state as the box takes it when it opens on slot.
Box3DState box_3d_initial_state(int slot);
// One button: the arrows, sizes and angles first take the view as the
// commands left it; Reset and the presets work on what the box holds.
// Then the new view is applied.
void box_3d_press(Box3DState& s, Box3DButton b);
// The znot scale moved to value (kept within 1..100).
void box_3d_set_znot(Box3DState& s, int value);
// The value the znot scale starts at.
int box_3d_scale_start(float znot);
// The box's x on a screen of that width: beside the Zoom Box when it is open.
int box_3d_x(int screen_width, bool zoom_box_open);

// CHECK3D 1 and 0. Without a display the opening only says so.
void box_3d_open(int slot);
void box_3d_close();
bool box_3d_is_open();
