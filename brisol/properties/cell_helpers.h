// Density derivatives, specific-heat factors and face values of the cells,
// and two small vector helpers for the assembly routines.
#pragma once

#include <span>

#include "brisol/model/records.h"
#include "brisol/model/property_records.h"

namespace brisol {

/// d(rho)/dp (kg/m3 per Pa) of the phase "l" or "g" in the cell, by a forward
/// difference; the cell's pressure is raised and restored exactly.
double drhodp(const State& st, PropertyTables& pt, std::span<double> P, int cell,
              std::span<const double> C, char phase);

/// d(rho)/dc of quantity |k| in the cell; k = +N_comptot gives d(rhol)/dT and
/// k = -N_comptot d(rhog)/dT. The cell's value is raised and restored exactly.
double drhodc(const State& st, PropertyTables& pt, std::span<const double> P, int cell,
              std::span<double> C, int k);

/// Specific heat (J/(kg K)) of gas component c at T (°C) and P (Pa); for the
/// temperature slot the mean of the gas components weighted by the cell's concentrations.
double cpgas(const State& st, PropertyTables& pt, std::span<const double> C, int cell, double T,
             double P, int c);

/// Specific-heat factor of the cell for transported quantity q: 1 for a mass
/// component; for the temperature the cell's value of the specific-heat array
/// CP, mixed with the vaporable gas's specific heat by its liquid fraction.
double cpcell(const State& st, PropertyTables& pt, int q, std::span<const double> P, int cell,
              std::span<const double> C, std::span<const double> CP);

/// cpcell with the temperature and the vaporable fraction taken from `vec`.
double cpcellp(const State& st, PropertyTables& pt, int q, std::span<const double> P, int cell,
               std::span<const double> vec, std::span<const double> CP,
               std::span<const double> C);

/// Face values of cell (row i, column j, layer k). Mode > 0: products of
/// A, B, C weighted towards each neighbour (0 at the grid edge) and A B C of
/// the cell; mode <= 0: the face arrays R (rows), Q (columns), L (layers) of
/// the cell and of its lower neighbours, and A B D (liquid model) or A B C.
void FACEVAL6(const State& st, int i, int j, int k, std::span<const double> A,
              std::span<const double> B, std::span<const double> C, double& rowminus,
              double& rowplus, double& colminus, double& colplus, double& layminus,
              double& layplus, double& cellvalue, std::span<const double> R,
              std::span<const double> Q, std::span<const double> L, std::span<const double> D,
              int mode);

/// sqrt(x^2 + y^2 + z^2), or 1 when that is below 1.0E-30.
double vabs3(double x, double y, double z);

/// x^2.
double quad(double x);

}  // namespace brisol
