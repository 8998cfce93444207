// The opening scenes and the main scene.
#pragma once

void IntroScene();
void LogoScene();
void MainScene();
