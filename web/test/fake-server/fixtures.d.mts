export interface FixtureUser {
  user_id: number;
  role_id: number;
  sub_role_id: number;
  user_name: string;
  email: string;
  password: string;
  school_id: number;
  school_name: string;
  is_univ: number;
  category_id: number;
  issued_certificates?: Record<string, string[]>;
}

export const users: FixtureUser[];
/** The fixture account of a role; the tests ask only for roles that have one. */
export function userByRole(role: number): FixtureUser;
