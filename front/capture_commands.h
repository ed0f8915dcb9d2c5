// The serve commands of the capture side: shot and settle.
#pragma once

// shot LARGEUR HAUTEUR [QUALITÉ], replies with the JPEG in base64.
void cmd_shot(int argc, char** argv);

// settle MIN CALME MAX, replies with the ms waited (-1 without a running stream).
void cmd_settle(int argc, char** argv);
