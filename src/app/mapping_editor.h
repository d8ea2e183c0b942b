#pragma once
// The application: owns everything the editor works on and runs its per-frame sequence.

#include "app/vdp2d_app.h"

class MappingEditor : public Vdp2dApp {
public:
    explicit MappingEditor(Platform& platform);
    ~MappingEditor() override;

    int update() override;
};
