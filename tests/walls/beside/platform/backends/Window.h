// Stands for the back end that the machine must not see.
#pragma once
