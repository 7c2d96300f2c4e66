#pragma once
// The two screens' layouts. Each builder makes the scene's objects under `root`, adds the
// scene's controller and wires every reference it holds.
class Object;

void buildStartScene(Object& root);
void buildMainScene(Object& root);
